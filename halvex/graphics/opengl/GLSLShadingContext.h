#pragma once

#include "GLShadingContext.h"
#include "halvex/graphics/glsl/GLSLTranslations.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

class GLDevice;
class GLSLProgram;

// Shader code on the OpenGL device in GLSL (1.20 on the desktop, ESSL 3.00
// on OpenGL ES), from the shaders' Cg source; no Cg runtime. Owned by its
// device. A shader's translation comes from the build's pack when it has one
// for that source; otherwise it is translated when made, where the program
// has the translator, or refused, naming the source, where it has not (or
// when the device was asked for the pack's translations only).
//
// A program's uniforms are one vec4 array a stage, kept here as floats and
// handed to the driver once before a draw when they changed; samplers have a
// texture unit each, bound before every draw. Vertex inputs are fed by their
// semantic: each has a fixed attribute location (GLSLSemanticLocation).
class GLSLShadingContext : public GLShadingContext {
public:
    GLSLShadingContext(GLDevice* device, std::shared_ptr<const GLSLTranslations> translations, bool packedOnly);
    // One without a pack, that translates every shader (for the tools and tests).
    static GLShadingContext* Make(GLDevice* device) { return new GLSLShadingContext(device, nullptr, false); }

    // The translations the context's programs are written in.
    static GLSLTarget Target();
    // Whether this program can translate a source the pack lacks.
    static bool CanTranslate();

    Shader* CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                         const Utils::String& source) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) override;
    SemanticMap* CreateSemanticMap(const char* const* names) override;
    void SetSemanticMap(SemanticMap* map) override { current = map; }
    void EnableAttribute(int attributeIndex, int componentCount, GLenum type, int stride, bool normalize,
                         int offset) override;
    void DisableAttribute(int attributeIndex) override;
    void BeforeDraw() override;
    bool IsShaderLanguageSupported(int language) override { return language == ShadingLanguageCg; }

    // The program bound last (by SetProgram), and one that goes away.
    void SetBound(GLSLProgram* program) { bound = program; }
    void Forget(GLSLProgram* program)
    {
        if (bound == program) {
            bound = nullptr;
        }
    }

private:
    GLSLStage Translation(ShaderType type, const Utils::String& entryPoint, const Utils::String& source);

    GLDevice* device;
    std::shared_ptr<const GLSLTranslations> translations;
    bool packedOnly;
    SemanticMap* current = nullptr;
    GLSLProgram* bound = nullptr;
};

// Where a semantic's vertex input lives in every program: POSITION 0,
// NORMAL 1, COLOR 2, TEXCOORD0-7 3 to 10, ATTR0-4 11 to 15; -1 for none.
int GLSLSemanticLocation(const std::string& semantic);

class GLSLShader : public Shader {
public:
    GLSLShader(ShaderType type, GLuint name, GLSLStage stage) : type(type), name(name), stage(std::move(stage)) {}
    ~GLSLShader() override;
    ShaderType type;
    GLuint name;
    GLSLStage stage;
};

// A named uniform of a program: where it lies in each stage's block, or the
// texture unit of a sampler. A name neither stage has makes a parameter that
// is not valid and whose sets do nothing, as on the Cg context.
class GLSLParameter : public Parameter {
public:
    GLSLParameter(GLSLProgram* program, const Utils::String& name) : program(program), name(name) {}

    Utils::String GetName() override { return name; }
    ParameterType GetType() override;
    int GetArraySize() override;
    bool IsValid() override { return vertex || pixel || unit >= 0; }
    void SetSampler(int count, Texture* const* textures, SamplerState* const* states) override;
    void SetSampler(int count, Texture* const* textures) override { SetSampler(count, textures, nullptr); }
    void SetSampler(Texture* texture, SamplerState* state) override { SetSampler(1, &texture, &state); }
    void SetSampler(Texture* texture) override { SetSampler(1, &texture, nullptr); }
    void SetFloat(int count, const float* values) override { Store(1, count, values); }
    void SetFloat2(int count, const float* values) override { Store(2, count, values); }
    void SetFloat3(int count, const float* values) override { Store(3, count, values); }
    void SetFloat4(int count, const float* values) override { Store(4, count, values); }
    void SetInt(int count, const int32_t* values) override { Store(1, count, values); }
    void SetInt2(int count, const int32_t* values) override { Store(2, count, values); }
    void SetInt3(int count, const int32_t* values) override { Store(3, count, values); }
    void SetInt4(int count, const int32_t* values) override { Store(4, count, values); }
    void SetBool(int count, const bool* values) override { Store(1, count, values); }
    void SetBool2(int count, const bool* values) override { Store(2, count, values); }
    void SetBool3(int count, const bool* values) override { Store(3, count, values); }
    void SetBool4(int count, const bool* values) override { Store(4, count, values); }
    // The matrix's size is the uniform's, as on the Cg context.
    void SetMatrix2x2(int count, const float* values) override { Store(0, count, values); }
    void SetMatrix3x3(int count, const float* values) override { Store(0, count, values); }
    void SetMatrix4x4(int count, const float* values) override { Store(0, count, values); }

    const GLSLUniform* vertex = nullptr;
    const GLSLUniform* pixel = nullptr;
    int unit = -1;
    bool cube = false;

private:
    // count values of n floats a vector (0: a matrix's own), into each stage's block.
    template <class T> void Store(int n, int count, const T* values);

    GLSLProgram* program;
    Utils::String name;
};

class GLSLProgram : public GLProgram {
public:
    GLSLProgram(GLSLShadingContext* context, GLSLShader* vertexShader, GLSLShader* pixelShader);
    ~GLSLProgram() override;

    int GetParameterCount() override { return int(listed.size()); }
    Parameter* GetParameter(const Utils::String& name) override;
    Parameter* GetParameter(int index) override { return listed[size_t(index)]; }
    void Bind() override;

    // Hands the changed uniforms and every sampler's texture to the driver.
    void Upload();

    // The stages' blocks as floats, and the vectors of each that changed
    // since it was handed over (none while low > high).
    std::vector<float> blocks[2];
    int dirtyLow[2] = {0, 0}, dirtyHigh[2] = {-1, -1};
    void Changed(int stage, int firstFloat, int floats)
    {
        dirtyLow[stage] = std::min(dirtyLow[stage], firstFloat / 4);
        dirtyHigh[stage] = std::max(dirtyHigh[stage], (firstFloat + floats - 1) / 4);
    }
    struct Unit {
        GLenum target = 0;
        GLuint texture = 0;
    };
    std::vector<Unit> units;

private:
    GLSLShadingContext* context;
    GLuint name;
    // Each vector's location: a range is handed over from its first one. The
    // linker keeps the vectors up to the last one used.
    std::vector<GLint> vectorLocations[2];
    std::map<std::string, std::unique_ptr<GLSLParameter>> parameters;  // ordered by name
    std::vector<GLSLParameter*> listed;
};

class GLSLSemanticMap : public SemanticMap {
public:
    explicit GLSLSemanticMap(const char* const* names);
    // How an index's integers reach the shader, as the Cg context's arrays
    // give them: positions and texture coordinates as they are, normals and
    // colours scaled to 0..1, generic attributes as the layout asks.
    enum Feed { FeedRaw, FeedScaled, FeedAsAsked };
    int locations[16];  // the attribute location of each index, -1 for none
    Feed feeds[16];
};

} // namespace Graphics
} // namespace Halvex
