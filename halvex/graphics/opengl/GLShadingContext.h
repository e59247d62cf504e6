#pragma once

#include "halvex/graphics/Program.h"
#include "halvex/graphics/SemanticMap.h"
#include "halvex/graphics/Shader.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

// Everything about shader code for the OpenGL device: compiling, linking,
// semantic maps and feeding vertex arrays to the program's inputs. Made by
// the device's factory and linked to the device both ways.
class GLShadingContext {
public:
    virtual int Query() { return 1; }
    virtual Shader* CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                                 const Utils::String& source) = 0;
    virtual Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) = 0;
    virtual Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) = 0;
    virtual SemanticMap* CreateSemanticMap(const char* const* names) = 0;
    // The map that EnableAttribute and DisableAttribute read.
    virtual void SetSemanticMap(SemanticMap* map) = 0;
    // offset is relative to the array buffer the device bound.
    virtual void EnableAttribute(int attributeIndex, int componentCount, GLenum type, int stride, bool normalize,
                                 int offset) = 0;
    virtual void DisableAttribute(int attributeIndex) = 0;
    // Called by the device right before each draw, its states applied: what
    // the context hands the driver once a draw (the GLSL context's uniforms
    // and textures) goes now.
    virtual void BeforeDraw() {}
    virtual bool IsShaderLanguageSupported(int language) { return language == ShadingLanguageCg; }
    virtual ~GLShadingContext() {}
};

// A program the OpenGL device can make current.
class GLProgram : public Program {
public:
    virtual void Bind() = 0;
    virtual void* Identity(void* argument) { return argument; }
};

} // namespace Graphics
} // namespace Halvex
