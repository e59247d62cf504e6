// halvex/graphics/glsl/: the shaders' one source (the common subset of Cg and
// HLSL shader model 3) translated to GLSL 1.20 for the OpenGL device and to
// ESSL 3.00 for WebGL 2, through glslang's HLSL front end and SPIR-V. Knows
// the device contract's parameter types; no graphics API.
#pragma once

#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/graphics/Parameter.h"

#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

enum GLSLTarget {
    GLSLTarget120 = 0,     // GLSL 1.20, for OpenGL 2's compatibility context
    GLSLTargetEssl300 = 1  // ESSL 3.00, for OpenGL ES 3 and WebGL 2
};

// A uniform of the stage's block, placed in the block's floats.
struct GLSLUniform {
    std::string name;     // as the source names it
    ParameterType type;   // of one element
    int offset;           // floats from the block's start
    int arraySize;        // 1 for a single value
    int arrayStride;      // floats from one element to the next
    int vectors;          // a matrix's vectors (its columns as the source's mul sees them), else 1
    int components;       // floats a vector has
    int vectorStride;     // floats from one of a matrix's vectors to the next
};

struct GLSLSampler {
    std::string name;
    bool cube;
};

// A vertex input: its name in the GLSL text and its semantic ("POSITION",
// "TEXCOORD3", ...), by which the device feeds it.
struct GLSLAttribute {
    std::string name;
    std::string semantic;
};

// One stage, translated.
struct GLSLStage {
    std::string text;
    // The stage's uniforms are one array of vec4 of this name and length
    // (none when the stage has no uniform but samplers).
    std::string block;
    int blockVectors = 0;
    std::vector<GLSLUniform> uniforms;
    std::vector<GLSLSampler> samplers;
    std::vector<GLSLAttribute> attributes;
};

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
