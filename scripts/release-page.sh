#!/usr/bin/env bash
# Writes the release page to standard output: the title, the show to play in
# the browser (play/, beside the page) and the video, the contact sheet, the
# NFO, the downloads with their sizes and checksums, and how to run each
# package. Plain HTML and CSS: nothing is fetched from
# elsewhere. Usage: release-page.sh DIST VERSION NFO
set -euo pipefail
dist=$1 version=$2 nfo=$3
linux=parvo-$version-linux-x86_64.tar.gz
windows=parvo-$version-windows.zip
web=parvo-$version-web.zip
video=parvo-$version-1080p.mp4
sheet=parvo-$version-sheet.png
poster=parvo-$version-poster.png

escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }
size() {
  stat -c %s "$dist/$1" | awk '{ n = $1; u = "bytes"; if (n >= 1048576) { n /= 1048576; u = "MiB" }
                                 else if (n >= 1024) { n /= 1024; u = "KiB" }
                                 printf (u == "bytes" ? "%d %s" : "%.1f %s"), n, u }'
}
sum() {
  local line
  line=$(awk -v f="$1" '$2 == f { print $1 }' "$dist/SHA256SUMS")
  [ -n "$line" ] || { echo "release-page.sh: no checksum for $1 in SHA256SUMS" >&2; return 1; }
  echo "$line"
}
row() { # file, what
  local bytes checksum
  bytes=$(size "$1") && checksum=$(sum "$1") || return 1
  printf '<tr><td><a href="%s">%s</a></td><td>%s</td><td>%s</td><td><code>%s</code></td></tr>\n' \
    "$1" "$1" "$2" "$bytes" "$checksum"
}

# Everything the page shows is read here, where set -e sees a failure: a
# command substitution inside the here-document below would fail unnoticed
# and leave an empty cell on a page that looks finished.
for f in "$poster" "$sheet" "$video" play/index.html play/parvo.wasm play/parvo.js play/baseparvo.tv3; do
  [ -s "$dist/$f" ] || { echo "release-page.sh: $dist/$f is missing" >&2; exit 1; }
done
# What the browser fetches to play: the page, the program and the archive.
play_bytes=$(cat "$dist"/play/* | wc -c | awk '{ printf "%.1f MiB", $1 / 1048576 }')
downloads=$(row "$linux" "Linux (x86-64): the program and its data")
downloads+=$'\n'$(row "$windows" "Windows: the program and its data")
downloads+=$'\n'$(row "$web" "the browser's show, for any static web server")
downloads+=$'\n'$(row "$video" "the whole show, 1920x1080 at 60 frames a second, with its music")
downloads+=$'\n'$(row "$sheet" "a frame every few seconds")
[ -r "$nfo" ] || { echo "release-page.sh: cannot read $nfo" >&2; exit 1; }
nfo_html=$(escape < "$nfo")

cat <<HTML
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Parvo $version</title>
<style>
  body { margin: 0; background: #0d1016; color: #d8dde6; font: 16px/1.5 sans-serif; }
  main { max-width: 1000px; margin: 0 auto; padding: 24px; }
  h1 { font-size: 56px; letter-spacing: 0.3em; margin: 16px 0 0; color: #fff; }
  h2 { margin-top: 40px; border-bottom: 1px solid #2a3140; padding-bottom: 4px; }
  .tagline { color: #93a0b4; margin-top: 0; }
  video, .sheet { width: 100%; display: block; background: #000; border-radius: 4px; }
  pre { background: #151a23; padding: 16px; overflow-x: auto; border-radius: 4px; }
  table { border-collapse: collapse; width: 100%; }
  td, th { text-align: left; padding: 6px 8px; border-bottom: 1px solid #2a3140; vertical-align: top; }
  code { font-size: 12px; word-break: break-all; color: #93a0b4; }
  td:nth-child(3) { white-space: nowrap; }
  a { color: #8fc1ff; }
  .playrow { display: flex; align-items: center; gap: 20px; margin: 20px 0; }
  .playrow p { margin: 0; }
  .play { flex: none; padding: 10px 22px; background: #2d5ea8; color: #fff;
          border-radius: 4px; font-size: 20px; text-decoration: none; }
  .play:hover { background: #3a72c6; }
</style>
</head>
<body>
<main>
<h1>PARVO</h1>
<p class="tagline">Version $version &middot; a real-time demo: 3D scenes, filters and overlays to our own music</p>

<div class="playrow">
<a class="play" href="play/index.html">Play in the browser</a>
<p>The real-time show itself, with its music: $play_bytes to load, in a browser with WebGL 2.
Or watch the video.</p>
</div>

<video controls preload="metadata" poster="$poster" src="$video">
  Your browser cannot play the video here: <a href="$video">download it</a>.
</video>

<h2>Downloads</h2>
<table>
<tr><th>file</th><th>what</th><th>size</th><th>SHA-256</th></tr>
$downloads
</table>
<p>All checksums in <a href="SHA256SUMS">SHA256SUMS</a>.</p>

<h2>Running it</h2>
<p><b>Linux</b> (x86-64, any desktop from 2020 on: Ubuntu 20.04, Debian 11, Mint 20 or newer): unpack, then start
it from its folder:</p>
<pre>tar xzf $linux
cd ${linux%.tar.gz}
./parvo</pre>
<p>It needs what every desktop has, an OpenGL driver and GTK 3; everything else is inside the program, and
there is nothing to install.</p>
<p><b>Windows</b> (7 SP1 or newer, 64-bit): unpack the zip and start <code>parvo.exe</code>. There is nothing
to install: "OpenGL 2" uses the graphics driver's OpenGL, and "Direct3D 9" compiles its shaders with Windows' own
<code>d3dcompiler_47.dll</code>, which Windows 8.1, 10 and 11 have (Windows 7 gets it with update KB4019990).</p>
<p><b>In a browser</b> (Chrome, Edge or Firefox with WebGL 2): <a href="play/index.html">play</a> from this
page, or serve the unpacked <code>$web</code> from any static web server (<code>python3 -m http.server</code> in
its folder will do) and open its <code>index.html</code>; opened from a file, browsers refuse to load the show's
data.</p>
<p>In the launcher pick the resolution and antialiasing and press OK; Escape ends the show. No machine to run
it? The video above is the show, rendered frame by frame.</p>

<h2>The whole show at a glance</h2>
<img class="sheet" src="$sheet" alt="A frame every few seconds of the show">

<h2>NFO</h2>
<pre>$nfo_html</pre>
</main>
</body>
</html>
HTML
