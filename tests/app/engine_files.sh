# Sourced by the program tests: copies into folder $1 what the engine itself
# loads whatever the script says (the camera editor's fonts, the toolkit's
# and the uber-shader's shaders).
engine_files() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$1/Fonts" "$1/Shaders"
  cp /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf "$1/Fonts/calibri.ttf"
  cp /usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf "$1/Fonts/calibrib.ttf"
  cp "$here/../../data/archive/Shaders/"*.cg "$1/Shaders/"
  cp "$here/../../data/archive/SuperShader.cg" "$1/"
}
