#pragma once

#include "GLShadingContext.h"

namespace Halvex {
namespace Graphics {

class GLDevice;

// Shader code on the OpenGL device through the NVIDIA Cg runtime with the ARB
// vertex and fragment program profiles. Owned by its device.
//
// Parameters: a program's parameters are the top-level ones of both stages,
// those of the entry function and the uniforms declared at global scope (the
// show's shaders declare theirs there); a name not among them is still looked
// up in the programs, so members of structures can be reached too.
class CGShadingContext : public GLShadingContext {
public:
    explicit CGShadingContext(GLDevice* device);
    ~CGShadingContext() override;

    // For the device's factory.
    static GLShadingContext* Make(GLDevice* device) { return new CGShadingContext(device); }

    Shader* CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                         const Utils::String& source) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) override;
    SemanticMap* CreateSemanticMap(const char* const* names) override;
    void SetSemanticMap(SemanticMap* map) override;
    void EnableAttribute(int attributeIndex, int componentCount, GLenum type, int stride, bool normalize,
                         int offset) override;
    void DisableAttribute(int attributeIndex) override;

    void* GetCgContext() const { return context; }

private:
    void* context;  // CGcontext
    SemanticMap* current = nullptr;
    GLDevice* device;
};

// Throws the Cg runtime's last error, when one was reported since the last check.
void ThrowPendingCgError();

} // namespace Graphics
} // namespace Halvex
