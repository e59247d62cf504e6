// One stage of a shader translated to GLSL: its text and what the device
// needs to feed and set it (the uniform block's layout, samplers, vertex
// inputs). Plain records; made by the translator at build time or at run
// time, read back from a pack of translations (GLSLTranslations).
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

    bool operator==(const GLSLUniform& o) const
    {
        return name == o.name && type == o.type && offset == o.offset && arraySize == o.arraySize &&
               arrayStride == o.arrayStride && vectors == o.vectors && components == o.components &&
               vectorStride == o.vectorStride;
    }
};

struct GLSLSampler {
    std::string name;
    bool cube;

    bool operator==(const GLSLSampler& o) const { return name == o.name && cube == o.cube; }
};

// A vertex input: its name in the GLSL text and its semantic ("POSITION",
// "TEXCOORD3", ...), by which the device feeds it.
struct GLSLAttribute {
    std::string name;
    std::string semantic;

    bool operator==(const GLSLAttribute& o) const { return name == o.name && semantic == o.semantic; }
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

    bool operator==(const GLSLStage& o) const
    {
        return text == o.text && block == o.block && blockVectors == o.blockVectors && uniforms == o.uniforms &&
               samplers == o.samplers && attributes == o.attributes;
    }
};

} // namespace Graphics
} // namespace Halvex
