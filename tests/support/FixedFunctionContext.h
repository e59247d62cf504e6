#pragma once

// A shading context for device tests that needs no shader compiler: programs
// are OpenGL's fixed-function pipeline, and the semantic map feeds its vertex,
// normal, color and texture-coordinate arrays.

#include "halvex/graphics/opengl/GLDevice.h"

#include <map>
#include <string>

namespace Testing {

using namespace Halvex::Graphics;

class FixedFunctionContext : public GLShadingContext {
public:
    static GLShadingContext* Make(GLDevice* device) { return new FixedFunctionContext; }

    Shader* CreateShader(ShaderType type, bool precompiled, const Halvex::Utils::String& entryPoint, int reserved,
                         const Halvex::Utils::String& source) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) override;
    SemanticMap* CreateSemanticMap(const char* const* names) override;
    void SetSemanticMap(SemanticMap* map) override;
    void EnableAttribute(int attributeIndex, int componentCount, GLenum type, int stride, bool normalize,
                         int offset) override;
    void DisableAttribute(int attributeIndex) override;

private:
    SemanticMap* current = nullptr;
};

} // namespace Testing
