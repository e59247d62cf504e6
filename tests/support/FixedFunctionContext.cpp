/*
 * Answers the device's shader requests with placeholder objects and turns vertex attributes into
 * OpenGL's client-side arrays. Shader sources are ignored, and binding a program just switches
 * back to fixed-function drawing. What matters at draw time is the semantic map: it gives each
 * attribute index a name, and that name decides which array the attribute feeds. A map therefore
 * has to be set before attributes are enabled or disabled.
 */
#include "FixedFunctionContext.h"

#include "halvex/graphics/opengl/GLFunctions.h"
#include "halvex/utils/Exception.h"

#include <cstdint>

namespace Testing {

namespace {

struct NoShader : Shader {
};

// Stands for a parameter that does not exist: values set on it are dropped and IsValid() is false,
// so code that sets uniforms runs unchanged. Only asking for its type throws.
struct NoParameter : Parameter {
    explicit NoParameter(const Halvex::Utils::String& name) : name(name) {}
    Halvex::Utils::String GetName() override { return name; }
    ParameterType GetType() override { throw Halvex::Exception("GetParameterType(): Parameter is not valid"); }
    int GetArraySize() override { return 0; }
    bool IsValid() override { return false; }
    void SetSampler(int, Texture* const*, SamplerState* const*) override {}
    void SetSampler(int, Texture* const*) override {}
    void SetSampler(Texture*, SamplerState*) override {}
    void SetSampler(Texture*) override {}
    void SetFloat(int, const float*) override {}
    void SetFloat2(int, const float*) override {}
    void SetFloat3(int, const float*) override {}
    void SetFloat4(int, const float*) override {}
    void SetInt(int, const int32_t*) override {}
    void SetInt2(int, const int32_t*) override {}
    void SetInt3(int, const int32_t*) override {}
    void SetInt4(int, const int32_t*) override {}
    void SetBool(int, const bool*) override {}
    void SetBool2(int, const bool*) override {}
    void SetBool3(int, const bool*) override {}
    void SetBool4(int, const bool*) override {}
    void SetMatrix2x2(int, const float*) override {}
    void SetMatrix3x3(int, const float*) override {}
    void SetMatrix4x4(int, const float*) override {}
    Halvex::Utils::String name;
};

struct FixedProgram : GLProgram {
    ~FixedProgram() override
    {
        for (auto& p : parameters) {
            delete p.second;
        }
    }
    int GetParameterCount() override { return 0; }
    Parameter* GetParameter(const Halvex::Utils::String& name) override
    {
        // The lookup inserts a null entry for a new name, and the reference lets the next lines
        // fill it in place. Asking for the same name again gives the same pointer, which stays
        // valid until the program is deleted.
        Parameter*& p = parameters[name.CStr()];
        if (!p) {
            p = new NoParameter(name);
        }
        return p;
    }
    Parameter* GetParameter(int) override { return nullptr; }
    // Program 0 means no program, which hands drawing to the fixed-function pipeline.
    void Bind() override { gl.UseProgram(0); }
    std::map<std::string, Parameter*> parameters;
};

struct Map : SemanticMap {
    std::string names[16];
};

// With a vertex buffer bound, the gl*Pointer calls take a byte offset in their pointer argument.
const void* Offset(int offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

} // namespace

Shader* FixedFunctionContext::CreateShader(ShaderType, bool, const Halvex::Utils::String&, int,
                                           const Halvex::Utils::String&)
{
    return new NoShader;
}

Program* FixedFunctionContext::CreateProgram(Shader*, Shader*, Shader*) { return new FixedProgram; }

Program* FixedFunctionContext::CreateProgram(Shader*, Shader*) { return new FixedProgram; }

// Reads exactly 16 entries, so the caller's array must be that long. A null entry becomes an empty
// name, which matches no array and leaves that attribute unused.
SemanticMap* FixedFunctionContext::CreateSemanticMap(const char* const* names)
{
    Map* map = new Map;
    for (int i = 0; i < 16; ++i) {
        map->names[i] = names[i] ? names[i] : "";
    }
    return map;
}

// Only the pointer is kept, so the map must outlive its use here.
void FixedFunctionContext::SetSemanticMap(SemanticMap* map) { current = map; }

void FixedFunctionContext::EnableAttribute(int index, int components, GLenum type, int stride, bool, int offset)
{
    const std::string& name = static_cast<Map*>(current)->names[index];
    if (name == "POSITION") {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(components, type, stride, Offset(offset));
    } else if (name == "COLOR") {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(components, type, stride, Offset(offset));
    } else if (name.rfind("TEXCOORD", 0) == 0) {
        // Texture-coordinate calls act on the unit selected here. The digit after the eight
        // letters picks it: "TEXCOORD2" gives '2' - '0' = 2, and plain "TEXCOORD" gives unit 0.
        gl.ClientActiveTexture(GL_TEXTURE0 + (name.size() > 8 ? name[8] - '0' : 0));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(components, type, stride, Offset(offset));
    }
}

// Looks the name up in the map set now, so the map must still be the one used when the attribute
// was enabled; with another, a different array would be switched off.
void FixedFunctionContext::DisableAttribute(int index)
{
    const std::string& name = static_cast<Map*>(current)->names[index];
    if (name == "POSITION") {
        glDisableClientState(GL_VERTEX_ARRAY);
    } else if (name == "COLOR") {
        glDisableClientState(GL_COLOR_ARRAY);
    } else if (name.rfind("TEXCOORD", 0) == 0) {
        gl.ClientActiveTexture(GL_TEXTURE0 + (name.size() > 8 ? name[8] - '0' : 0));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

} // namespace Testing
