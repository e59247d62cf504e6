// Every shader of the archive, and the uber-shader's variants, translated to
// GLSL 1.20 and ESSL 3.00; each output compiled again by glslang's own GLSL
// front end. What the translation reports (uniforms, samplers, attributes)
// and a failure that names its file and line.

#include "halvex/graphics/glslang/GLSLTranslator.h"
#include "tests/halvex/graphics/glsl/ShaderSources.h"
#include "halvex/utils/Exception.h"

#include <gtest/gtest.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <fstream>
#include <sstream>

using namespace Halvex::Graphics;
using Testing::EverySource;
using Testing::ReadArchiveFile;
using Testing::superShaderVariants;

namespace {

// The GLSL compiles as what it claims to be: glslang reads it back as GLSL.
std::string Recompiled(const std::string& text, ShaderType stage, GLSLTarget target)
{
    // Stages other than the vertex stage are compiled as fragment shaders, which is enough for the
    // two stages tested.
    glslang::TShader shader(stage == ShaderTypeVertex ? EShLangVertex : EShLangFragment);
    // The shader keeps the address of this pointer rather than a copy of the text, so both must
    // live until parse has run.
    const char* t = text.c_str();
    shader.setStrings(&t, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, stage == ShaderTypeVertex ? EShLangVertex : EShLangFragment,
                       glslang::EShClientNone, 0);
    // These are the defaults for a text without a version line. The first false passed to parse
    // means they are not forced, so a version line in the text itself decides.
    const int version = target == GLSLTarget120 ? 120 : 300;
    if (!shader.parse(GetDefaultResources(), version, target == GLSLTarget120 ? ENoProfile : EEsProfile, false,
                      false, EShMsgDefault)) {
        // The log is returned instead of a flag so that a failed expectation prints the front
        // end's own errors. An empty string means the text compiled.
        return shader.getInfoLog();
    }
    return "";
}

} // namespace

TEST(GLSLTranslator, EveryShaderTranslatesToEveryTarget)
{
    for (const Testing::ShaderSource& source : EverySource()) {
        // A file that can't be opened is read as an empty string. Stopping here gives the shader's
        // name instead of a puzzling translation error.
        ASSERT_FALSE(source.text.empty()) << source.name;
        for (GLSLTarget target : {GLSLTarget120, GLSLTargetEssl300}) {
            for (ShaderType stage : {ShaderTypeVertex, ShaderTypePixel}) {
                // The trace names the shader, target and stage in any failure below, as the loops
                // run the same lines for each combination.
                SCOPED_TRACE(source.name + (target == GLSLTarget120 ? " GLSL 1.20 " : " ESSL 3.00 ") +
                             (stage == ShaderTypeVertex ? "vertex" : "pixel"));
                GLSLStage out;
                try {
                    out = TranslateToGLSL(source.text, source.name, stage == ShaderTypeVertex ? "vsMain" : "psMain",
                                          stage, target);
                } catch (const Halvex::Exception& e) {
                    // A translation that throws is recorded and skipped, so one broken shader
                    // doesn't hide the results of the others.
                    ADD_FAILURE() << e.GetMessage();
                    continue;
                }
                // The generated text is printed on failure, because the line numbers in the log
                // refer to it and not to the archive's source.
                EXPECT_EQ(Recompiled(out.text, stage, target), "") << out.text;
            }
        }
    }
}

TEST(GLSLTranslator, SaysWhatTheDeviceFeedsAndSets)
{
    const std::string blur = ReadArchiveFile("Shaders/BlitBlur.cg");
    const GLSLStage vertex = TranslateToGLSL(blur, "BlitBlur.cg", "vsMain", ShaderTypeVertex, GLSLTarget120);
    // The size is asserted before the elements are read, since indexing past the end of a vector
    // is undefined. The order is checked as well.
    ASSERT_EQ(vertex.attributes.size(), 2u);
    EXPECT_EQ(vertex.attributes[0].semantic, "POSITION");
    EXPECT_EQ(vertex.attributes[1].semantic, "TEXCOORD0");
    // GLSL 1.20 links the stages by the name and type of their varyings, so the pixel stage below
    // must declare exactly the same line.
    EXPECT_NE(vertex.text.find("varying vec2 varying_TEXCOORD0;"), std::string::npos) << vertex.text;
    EXPECT_NE(vertex.text.find("gl_Position"), std::string::npos) << vertex.text;
    const GLSLStage pixel = TranslateToGLSL(blur, "BlitBlur.cg", "psMain", ShaderTypePixel, GLSLTarget120);
    EXPECT_NE(pixel.text.find("varying vec2 varying_TEXCOORD0;"), std::string::npos) << pixel.text;
    ASSERT_EQ(pixel.samplers.size(), 1u);
    EXPECT_EQ(pixel.samplers[0].name, "Tex");
    // The shader samples a flat texture, so the sampler may not be reported as a cube map.
    EXPECT_FALSE(pixel.samplers[0].cube);
    EXPECT_EQ(pixel.block, "PixelUniforms");
    // The uniforms in the block's floats: a float2, then two float4 each on a vector of its own.
    const auto find = [&](const GLSLStage& s, const std::string& name) -> const GLSLUniform* {
        // The pointer leads into the stage's own list, so it is good only while that stage lives
        // and its list is unchanged. An unknown name gives null, which is why each use is preceded
        // by an assertion.
        for (const GLSLUniform& u : s.uniforms) {
            if (u.name == name) {
                return &u;
            }
        }
        return nullptr;
    };
    const GLSLUniform* step = find(pixel, "PixelStep");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->type, ParameterTypeFloat2);
    // Offsets count floats, so a multiple of four means that the uniform starts on a vector of its
    // own.
    EXPECT_EQ(step->offset % 4, 0);
    // One vector for the float2, padded to four floats, and one for each float4 make three.
    EXPECT_EQ(pixel.blockVectors, 3);

    // The skinned uber-shader: 64 bones of three rows, matrices as four vectors of four.
    const GLSLStage skinned = TranslateToGLSL(superShaderVariants[3] + ReadArchiveFile("SuperShader.cg"), "SuperShader.cg",
                                              "vsMain", ShaderTypeVertex, GLSLTarget120);
    const GLSLUniform* bones = find(skinned, "Bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->type, ParameterTypeFloat4);
    // 64 bones by three rows are 192 vectors. With a stride of four floats they fill 768 floats of
    // the block.
    EXPECT_EQ(bones->arraySize, 192);
    EXPECT_EQ(bones->arrayStride, 4);
    const GLSLUniform* world = find(skinned, "World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->type, ParameterTypeFloat4x4);
    // Four vectors, each four floats after the last, make the sixteen floats of the matrix without
    // gaps.
    EXPECT_EQ(world->vectors, 4);
    EXPECT_EQ(world->vectorStride, 4);
    const GLSLUniform* normal = find(skinned, "NormalMatrix");
    ASSERT_NE(normal, nullptr);
    // Each vector of this matrix uses three floats but still takes four. Code that copies it must
    // step by the stride, not by the component count, or the later vectors land in the wrong
    // place.
    EXPECT_EQ(normal->components, 3);
    EXPECT_EQ(normal->vectorStride, 4);
    // Within a vertex program's 256 vectors, as on the other paths.
    EXPECT_LE(skinned.blockVectors, 256);
}

TEST(GLSLTranslator, AFailureNamesTheFileAndTheLine)
{
    // The undefined name stands on the third line of this source, which is the line number the
    // message must give.
    const std::string broken = "float4 vsMain(float4 p : POSITION) : POSITION\n{\n    return p * undefinedThing;\n}\n";
    try {
        TranslateToGLSL(broken, "Shaders/Broken.cg", "vsMain", ShaderTypeVertex, GLSLTarget120);
        // Reached only if nothing was thrown; without it a translation that succeeds would pass
        // the test unseen.
        FAIL() << "translated";
    } catch (const Halvex::Exception& e) {
        const std::string message = e.GetMessage();
        EXPECT_NE(message.find("GLSL translation of Shaders/Broken.cg (vsMain)"), std::string::npos) << message;
        EXPECT_NE(message.find("Shaders/Broken.cg:3"), std::string::npos) << message;
        EXPECT_NE(message.find("undefinedThing"), std::string::npos) << message;
    }
}

// The device binds each vertex input's location by its semantic; a location
// written into the text (ESSL 3.00 writes the SPIR-V's, numbered by the
// parameters' order) would overrule that and feed COLOR from NORMAL's array.
TEST(GLSLTranslator, VertexInputsCarryNoLocationOfTheirOwn)
{
    const std::string source = "struct Out { float4 p : POSITION; float4 c : COLOR0; };\n"
                               "Out vsMain(float4 p : POSITION, float4 c : COLOR) { Out o; o.p = p; o.c = c; return o; }\n";
    for (GLSLTarget target : {GLSLTarget120, GLSLTargetEssl300}) {
        const GLSLStage stage = TranslateToGLSL(source, "inputs", "vsMain", ShaderTypeVertex, target);
        ASSERT_EQ(stage.attributes.size(), 2u);
        EXPECT_EQ(stage.text.find("layout(location"), std::string::npos) << stage.text;
    }
}
