#!/usr/bin/env bash
# Gathers the fuzzing seeds into OUT/TARGET/: the show's content (the archive
# folder and what the build generated), the PNG test images, and small
# hand-made cases; scripts/fuzz.sh --seed merges them into the corpora.
# Usage: seeds.sh OUT BUILD_FOLDER
set -euo pipefail
out=$1
build=$2
cd "$(dirname "$0")/../.."
generated=$build/generated
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for t in $(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt); do mkdir -p "$out/$t"; done

"$build/tests/fuzz/fuzz_seeds" "$out"

# Archives: ZIP, stored and deflated.
printf 'a plain entry\n' >"$tmp/plain.txt"
printf '<demo><mainloop/></demo>' >"$tmp/demo.xml"
(cd "$tmp" && zip -q -X "$out/zip/deflated.zip" plain.txt demo.xml && zip -q -X -0 "$out/zip/stored.zip" plain.txt)

# Text formats.
cp data/archive/*.xml "$out/xml/"
printf '<?xml version="1.0"?>\n<!DOCTYPE a>\n<a b="1" c=\x27&amp;&lt;&#65;\x27><!-- c --><d/><![CDATA[x<y]]>text</a>' >"$out/xml/syntax.xml"
cp data/archive/demo.xml "$out/script/show.xml"
cp data/archive/sync.xml "$out/sync/show.xml"
printf '<tracks><track name="a"><key row="0" value="1" interpolation="2"/><key row="4" value="2" interpolation="0"/></track></tracks>' >"$out/sync/rocket.xml"
cat >"$out/script/small.xml" <<'XML'
<demo title="t" aspect="4:3" defaultResolution="320x240">
  <splines desc="splines.xml"/>
  <define name="A" value="2"/>
  <loader desc="loader.xml"><layer name="scene"/></loader>
  <mainloop>
    <spline4 index="0" name="s" loop="true"/>
    <time from="0" to="A">
      <bool name="b"><switch time="1"/></bool>
      <camera><float3 name="position" value="0, 0, 10"/><float3 name="target" value="0, 0, 0"/></camera>
      <layer name="scene"><float name="x"><sinus amp="1" freq="2"/><linear from="0" to="1"/></float></layer>
      <target name="t" resolution="64x64"><layer name="effect"/></target>
      <blur passes="2" resolution="32x32"><layer name="scene"/></blur>
      <glow factor="0.5"><layer name="effect"/></glow>
      <fill color="1, 0, 0, 0.5" blend="add"/>
    </time>
  </mainloop>
</demo>
XML
printf '<splines><spline><key time="0"><v name="left" value="0 0 0 0"/><v name="right" value="0 1 0 0"/></key><key time="1"><v name="left" value="1 2 3 4"/><v name="right" value="1 2 3 5"/></key></spline></splines>' \
  >"$out/spline/small.xml"
printf 'Parvo\r\nline two \xc3\xa4\n\ttabbed\n' >"$out/text/lines.txt"
cp data/archive/README.md "$out/text/" 2>/dev/null || true

# Names: texture and shader descriptors.
i=0
for name in 'a.png' 'a.png;b.png;c.png' 'sky_*.png' 'sky_px.png#sky_py.png#sky_pz.png#sky_nx.png#sky_ny.png#sky_nz.png' \
  'sky_px.png;sky_px1.png#sky_py.png;sky_py1.png#sky_pz.png;sky_pz1.png#sky_nx.png;sky_nx1.png#sky_ny.png;sky_ny1.png#sky_nz.png;sky_nz1.png' \
  'a.png{$Filter=point}' 'b.png{Folder;$Mip=0}'; do
  printf '%s' "$name" >"$out/texture/$((i += 1))"
done
i=0
for name in 'a.cg' 'a.cg:main' 'a.cg;b.cg' 'a.cg:vs;b.cg:ps;c.cg:gs' 'Shaders/Blit.cg' 'a.cg{$Define=X}'; do
  printf '%s' "$name" >"$out/shader/$((i += 1))"
done

# GLSL translation packs: of one small shader, for each target, as the build writes them.
mkdir -p "$tmp/glsl/Shaders"
cp data/archive/Shaders/Blit.cg "$tmp/glsl/Shaders/"
: >"$tmp/glsl.variants"
for target in glsl120 essl300; do
  "$build/tools/glslpack/glslpack" --target $target --archive "$tmp/glsl" --variants "$tmp/glsl.variants" \
    "$out/glsl/$target.pack" >/dev/null
done

# Compiled shader model 3 programs with their constant tables.
cp tests/data/ctab/constants.vso tests/data/ctab/constants.pso "$out/ctab/"

# Meshes and scenes: besides the hand-made ones, the show's smallest scene.
cp "$generated/Cube/cube.hsg" "$out/hsg/"

# Images.
cp tests/data/png/pngsuite/*.png "$out/png/"
find "$generated" -name '*.png' -size -20k -exec cp {} "$out/png/" \;
find "$generated" -name '*.jpg' -size -20k -exec cp {} "$out/jpeg/" \;
convert -size 16x8 gradient:red-blue "$out/jpeg/baseline.jpg"
convert -size 16x8 gradient:red-blue -interlace JPEG "$out/jpeg/progressive.jpg"
convert -size 8x8 gradient: -colorspace Gray "$out/jpeg/grey.jpg"

# A font cut down to a few glyphs, with and without its hinting (Debian's
# Python has fonttools; another python3 on the PATH may not).
font=/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf
/usr/bin/python3 -m fontTools.subset "$font" --text="Parvo fuzz" --output-file="$out/font/hinted.ttf"
/usr/bin/python3 -m fontTools.subset "$font" --text="Pa" --no-hinting --output-file="$out/font/plain.ttf"

# Sound.
sox -n -r 8000 -b 8 -c 1 "$out/wav/u8.wav" synth 0.02 sine 440
sox -n -r 22050 -b 16 -c 2 "$out/wav/s16.wav" synth 0.01 sine 440
sox -n -r 44100 -b 24 -c 1 "$out/wav/s24.wav" synth 0.005 sine 440
sox -n -r 8000 -e floating-point -b 32 -c 1 "$out/wav/float.wav" synth 0.01 sine 440
ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=0.2' -ac 1 -c:a libvorbis "$out/ogg/mono.ogg"
ffmpeg -v error -f lavfi -i 'sine=frequency=220:duration=0.1' -ac 2 -ar 22050 -c:a libvorbis "$out/ogg/stereo.ogg"
head -c 16384 "$generated/soundtrack.ogg" >"$out/ogg/soundtrack-head.ogg"
