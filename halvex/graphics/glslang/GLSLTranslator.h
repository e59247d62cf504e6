// halvex/graphics/glslang/: the shaders' one source (the common subset of Cg
// and HLSL shader model 3) translated to GLSL 1.20 for the OpenGL device and
// to ESSL 3.00 for WebGL 2, through glslang's HLSL front end and SPIR-V
// (SPIRV-Cross). Built where those libraries are: the build's own tools and
// the desktop programs for authors; the others read the build's translations.
#pragma once

#include "halvex/graphics/glsl/GLSLStage.h"

#include <string>

namespace Halvex {
namespace Graphics {

// Translates one entry point of a source. Varyings are named after their
// semantics, so that the two stages of a program meet by name, and the
// block is named after the stage ("VertexUniforms", "PixelUniforms"). The
// source is compiled with HALVEX_HLSL and HALVEX_GLSL defined. Throws an
// Exception (code 0) whose message holds the compiler's, naming `fileName`
// and the line.
GLSLStage TranslateToGLSL(const std::string& source, const std::string& fileName, const std::string& entryPoint,
                          ShaderType stage, GLSLTarget target);

} // namespace Graphics
} // namespace Halvex
