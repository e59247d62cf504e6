// The pack of translations the build writes into the data archive: what goes
// in reads back the same, byte for byte; a damaged or lying pack is refused,
// saying where, before the context could write outside a uniform block.

#include "halvex/graphics/glsl/GLSLTranslations.h"
#include "halvex/graphics/glslang/GLSLTranslator.h"
#include "halvex/utils/Exception.h"
#include "tests/halvex/graphics/glsl/ShaderSources.h"

#include <gtest/gtest.h>

using namespace Halvex::Graphics;
using Testing::ReadArchiveFile;

namespace {

// A pack of one stage: a block of two vectors holding a float2 at 0 and a
// float at 4, a sampler and an input.
std::string SmallPack(const std::string& uniformLine = "uniform Step 4 0 1 0 1 2 4",
                      const std::string& text = "void main() {}")
{
    // The text line carries the byte length of what follows it, so the text may hold any
    // characters. The numbers after a uniform's name are its type, offset, array size, array
    // stride, vectors, components and vector stride, with offsets and strides counted in floats.
    // The two vectors of the block therefore give floats 0 to 7, and the default Step takes floats
    // 0 and 1.
    return "HALVEX-GLSL 1 glsl120 1\n"
           "stage 00000000000000ff\n"
           "block PixelUniforms 2\n" +
           uniformLine +
           "\n"
           "uniform Scale 1 4 1 0 1 1 4\n"
           "sampler Tex 0\n"
           "attribute attribute_POSITION POSITION\n"
           "text " +
           std::to_string(text.size()) + "\n" + text + "\nend\n";
}

// An accepted pack gives the empty string, so a test can ask both that a pack is taken and that a
// bad one is refused with the right words. Exceptions of other types pass through and fail the
// test.
std::string Refusal(const std::string& bytes)
{
    try {
        // The pack that was read is dropped, as only the exception matters here.
        GLSLTranslations::Read(bytes, "test.pack");
    } catch (const Halvex::Exception& e) {
        return e.GetMessage();
    }
    return "";
}

} // namespace

TEST(GLSLTranslations, WhatGoesInComesBackTheSameBytes)
{
    // The target belongs to the whole pack, so it has to match the one given to each translation
    // below.
    GLSLTranslations pack(GLSLTargetEssl300);
    const std::string blur = ReadArchiveFile("Shaders/BlitBlur.cg");
    // Variant 3 is the skeletal one. Its defines must stand before the shader's source to take
    // effect, and they become part of the key.
    const std::string skinned = std::string(Testing::superShaderVariants[3]) + ReadArchiveFile("SuperShader.cg");
    // Two sources by two stages make the four entries counted after reading.
    for (const std::string* source : {&blur, &skinned}) {
        for (ShaderType stage : {ShaderTypeVertex, ShaderTypePixel}) {
            const char* entry = stage == ShaderTypeVertex ? "vsMain" : "psMain";
            pack.Add(GLSLTranslations::Key(*source, entry, stage),
                     TranslateToGLSL(*source, "test", entry, stage, GLSLTargetEssl300));
        }
    }
    const std::string bytes = pack.Write();
    const GLSLTranslations read = GLSLTranslations::Read(bytes, "test.pack");
    EXPECT_EQ(read.GetTarget(), GLSLTargetEssl300);
    ASSERT_EQ(read.Count(), 4u);
    const uint64_t key = GLSLTranslations::Key(skinned, "vsMain", ShaderTypeVertex);
    // Find gives a null pointer for an unknown key, so this has to stop the test before the
    // pointer is followed.
    ASSERT_NE(read.Find(key), nullptr);
    EXPECT_TRUE(*read.Find(key) == *pack.Find(key));
    // Writing the pack that was read must give the same bytes again, so the order of the stages
    // and the form of the numbers may not depend on how the pack was filled.
    EXPECT_EQ(read.Write(), bytes);
}

TEST(GLSLTranslations, TheKeyTellsSourceEntryAndStageApart)
{
    const uint64_t key = GLSLTranslations::Key("float4 a;", "vsMain", ShaderTypeVertex);
    EXPECT_EQ(GLSLTranslations::Key("float4 a;", "vsMain", ShaderTypeVertex), key);
    // One trailing space is enough to change the key: the source is taken as it stands, not tidied
    // first.
    EXPECT_NE(GLSLTranslations::Key("float4 a; ", "vsMain", ShaderTypeVertex), key);
    EXPECT_NE(GLSLTranslations::Key("float4 a;", "psMain", ShaderTypeVertex), key);
    EXPECT_NE(GLSLTranslations::Key("float4 a;", "vsMain", ShaderTypePixel), key);
    // The entry point and the source do not run into each other.
    EXPECT_NE(GLSLTranslations::Key("Main", "vs", ShaderTypeVertex), GLSLTranslations::Key("", "vsMain", ShaderTypeVertex));
}

TEST(GLSLTranslations, ADamagedOrLyingPackIsRefusedSayingWhere)
{
    const std::string good = SmallPack();
    // The unchanged pack has to be accepted first. Otherwise the cases built from it could be
    // refused for a reason other than the one they name.
    ASSERT_EQ(Refusal(good), "");
    const GLSLTranslations read = GLSLTranslations::Read(good, "test.pack");
    // The key is written as sixteen hexadecimal digits, so 00000000000000ff is 0xff here.
    ASSERT_NE(read.Find(0xff), nullptr);
    EXPECT_EQ(read.Find(0xff)->uniforms.size(), 2u);
    EXPECT_EQ(read.Find(0xff)->text, "void main() {}");

    // Each case breaks one rule. A uniform at float 6 with four components would end at float 9,
    // past the block's last float, 7. An array of three with stride 4 has its last element at
    // floats 8 to 11. Cutting ten bytes off the good pack takes the closing lines and five of the
    // text's fourteen bytes, so the promised length is no longer there.
    const struct {
        const char* what;
        std::string bytes;
        // A part of the expected message, not the whole of it, which also carries the pack's name
        // and the line.
        const char* message;
    } cases[] = {
        {"another format", "PNG\n", "test.pack, line 1: not a pack of GLSL translations of this version"},
        {"an unknown target", "HALVEX-GLSL 1 glsl450 0\nend\n", "line 1: no target \"glsl450\""},
        {"nothing after the header", "HALVEX-GLSL 1 glsl120 1\n", "line 2: a line that does not end"},
        {"cut inside the text", good.substr(0, good.size() - 10), "a text longer than what is left of the pack"},
        {"a uniform past its block's end", SmallPack("uniform Step 4 6 1 0 1 4 4"), "uniform Step: outside its block"},
        {"an array past its block's end", SmallPack("uniform Step 6 0 3 4 1 4 4"), "uniform Step: outside its block"},
        {"a matrix of five vectors", SmallPack("uniform Step 15 0 1 0 5 4 4"), "5 is more than 4"},
        {"a sampler as a uniform", SmallPack("uniform Step 22 0 1 0 1 1 4"), "type 22 is not a uniform's"},
        {"a name that is no name", SmallPack("uniform St;ep 4 0 1 0 1 2 4"), "a uniform's name is not a name"},
        {"a negative offset", SmallPack("uniform Step 4 -4 1 0 1 2 4"), "\"-4\" is not a number"},
        {"a count that overflows", SmallPack("uniform Step 4 99999999999 1 0 1 2 4"), "is not a number"},
        {"the same key twice",
         "HALVEX-GLSL 1 glsl120 2\nstage 00000000000000ff\nblock - 0\ntext 0\n\nstage 00000000000000ff\n",
         "key 00000000000000ff twice"},
        {"bytes after the end", good + "x", "expected the end of the pack"},
        {"a short key", "HALVEX-GLSL 1 glsl120 1\nstage ff\n", "\"ff\" is not a key"},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.bytes);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix. A pack wrongly accepted gives an empty message and fails both checks.
        EXPECT_EQ(message.rfind("GLSL translations test.pack, line ", 0), 0u) << c.what << ": " << message;
    }
}
