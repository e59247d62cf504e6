/*
 * Holds the data behind the Cg backend: compiled shaders, the program that pairs a vertex with a
 * pixel shader, the parameters that reach both, and the table from attribute slots to semantics. A
 * program gathers the parameters of both shaders when it is built and owns them. A numeric setter
 * on a parameter ends in a float upload to each stage that has a handle. The semantic table is
 * filled once from sixteen names and then read whenever an attribute is enabled or disabled.
 */
#pragma once

// The Cg shading context's shaders, programs, parameters and semantic maps.

#include "GLShadingContext.h"

#include <Cg/cg.h>

#include <map>
#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

class CGShader : public Shader {
public:
    CGShader(ShaderType type, CGprofile profile, CGprogram program) : type(type), profile(profile), program(program) {}
    ShaderType type;
    CGprofile profile;
    CGprogram program;
};

class CGParameter : public Parameter {
public:
    CGParameter(const Utils::String& name, CGparameter vertexHandle, CGparameter pixelHandle);

    Utils::String GetName() override { return name; }
    ParameterType GetType() override;
    int GetArraySize() override;
    bool IsValid() override { return vertex || pixel; }
    void SetSampler(int count, Texture* const* textures, SamplerState* const* states) override;
    void SetSampler(int count, Texture* const* textures) override;
    void SetSampler(Texture* texture, SamplerState* state) override;
    void SetSampler(Texture* texture) override;
    void SetFloat(int count, const float* values) override { SetFloats(1, count, values); }
    void SetFloat2(int count, const float* values) override { SetFloats(2, count, values); }
    void SetFloat3(int count, const float* values) override { SetFloats(3, count, values); }
    void SetFloat4(int count, const float* values) override { SetFloats(4, count, values); }
    // Integers and bools take the float path: Converted copies them to floats and hands those to
    // SetFloats with the same n.
    void SetInt(int count, const int32_t* values) override { Converted(1, count, values); }
    void SetInt2(int count, const int32_t* values) override { Converted(2, count, values); }
    void SetInt3(int count, const int32_t* values) override { Converted(3, count, values); }
    void SetInt4(int count, const int32_t* values) override { Converted(4, count, values); }
    void SetBool(int count, const bool* values) override { Converted(1, count, values); }
    void SetBool2(int count, const bool* values) override { Converted(2, count, values); }
    void SetBool3(int count, const bool* values) override { Converted(3, count, values); }
    void SetBool4(int count, const bool* values) override { Converted(4, count, values); }
    void SetMatrix2x2(int count, const float* values) override { SetMatrices(count, values); }
    void SetMatrix3x3(int count, const float* values) override { SetMatrices(count, values); }
    void SetMatrix4x4(int count, const float* values) override { SetMatrices(count, values); }

    void AddPixelHandle(CGparameter handle);

    // Either handle is null when that stage lacks the name; the setters skip it.
    CGparameter vertex;
    CGparameter pixel;
    Utils::String name;
    bool vertexArray;
    bool pixelArray;

private:
    void SetFloats(int n, int count, const float* values);
    template <class T> void Converted(int n, int count, const T* values);
    void SetMatrices(int count, const float* values);
    CGparameter Chosen();
};

class CGHalvexProgram : public GLProgram {
public:
    CGHalvexProgram(CGShader* vertexShader, CGShader* pixelShader);
    ~CGHalvexProgram() override;

    int GetParameterCount() override { return (int)listed.size(); }
    Parameter* GetParameter(const Utils::String& name) override;
    // The index must lie between 0 and GetParameterCount() - 1.
    Parameter* GetParameter(int index) override { return listed[index]; }
    void Bind() override;

private:
    // Plain pointers, read again by Bind and by name lookups, so both shaders must outlive those
    // calls.
    CGShader* vertexShader;
    CGShader* pixelShader;
    std::map<std::string, CGParameter*> parameters;  // ordered by name
    // The parameters found at construction, in name order. One added later by a name lookup goes
    // into the map alone, so indices never shift.
    std::vector<CGParameter*> listed;
};

class CGSemanticMap : public SemanticMap {
public:
    enum Kind { KindPosition = 0, KindNormal = 1, KindColor = 2, KindTexCoord = 3, KindGeneric = 4, KindNone = 5 };
    explicit CGSemanticMap(const char* const* names);
    Kind kinds[16];
    // The texture unit for KindTexCoord, the attribute number for KindGeneric, 0 for the other
    // kinds.
    int numbers[16];
};

} // namespace Graphics
} // namespace Halvex
