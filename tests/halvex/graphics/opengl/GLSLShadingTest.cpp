// The GLSL shading context on the real device: every shader of the archive
// and the uber-shader's variants link, parameters meet by name across the
// stages, semantics it cannot feed and sources it cannot translate are
// refused with their messages.

#include "halvex/graphics/glslang/GLSLTranslator.h"
#include "halvex/graphics/opengl/GLSLShadingContext.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/render/Transform.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"

#include "tests/halvex/graphics/glsl/ShaderSources.h"
#include "tests/halvex/graphics/opengl/ShadingSources.h"
#include "tests/support/Expect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {

// Opens a real window and GL device for each test and checks what the GLSL shading context builds,
// reports and refuses; nothing is drawn. The fixture's tests go through one device made with
// GLSLShadingContext::Make, turning source into shaders, shaders into a program, and then asking
// the program for its parameters. The last test stands apart from the fixture: it fills a pack of
// translations by hand and builds its own devices around it.
class GLSLShadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test reaches
        // an empty device.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        window.Reset(new SDLWindow(64, 64, "glsl test", false));
        device.Reset(new SDLGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0, GLSLShadingContext::Make));
    }

    // Declared before the device because members are destroyed in reverse order: the device lets
    // go first, then the window it was built on.
    Halvex::Ref<SDLWindow> window;
    Halvex::Ref<SDLGLDevice> device;
};

} // namespace

TEST_F(GLSLShadingTest, EveryShaderLinksOnTheDevice)
{
    for (const Testing::ShaderSource& source : Testing::EverySource()) {
        SCOPED_TRACE(source.name);
        // Catching inside the loop turns a refusal into a recorded failure, under the trace's
        // source name, and lets the remaining sources still be tried.
        try {
            std::unique_ptr<Shader> vs(device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, source.text.c_str()));
            std::unique_ptr<Shader> ps(device->CreateShader(ShaderTypePixel, false, "psMain", 0, source.text.c_str()));
            std::unique_ptr<Program> program(device->CreateProgram(vs.get(), ps.get()));
            EXPECT_NE(program, nullptr);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.GetMessage();
        }
    }
}

TEST_F(GLSLShadingTest, ParametersAreSharedByNameAcrossStages)
{
    std::unique_ptr<Shader> vs(device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, Testing::shadingVertexSource));
    std::unique_ptr<Shader> ps(device->CreateShader(ShaderTypePixel, false, "psMain", 0, Testing::shadingPixelSource));
    std::unique_ptr<Program> program(device->CreateProgram(vs.get(), ps.get()));
    std::vector<std::string> names;
    for (int i = 0; i < program->GetParameterCount(); ++i) {
        names.push_back(program->GetParameter(i)->GetName().CStr());
    }
    // The two stages declare six uniforms between them, but Tint is in both and must appear once,
    // which leaves five. The comparison also fixes the order, by name and not by declaration.
    EXPECT_EQ(names, (std::vector<std::string>{"Count", "Extra", "Image", "Tint", "WorldViewProjection"}));
    // The downcast holds only because this device's shading context is the GLSL one.
    GLSLParameter* tint = static_cast<GLSLParameter*>(program->GetParameter("Tint"));
    EXPECT_TRUE(tint->vertex && tint->pixel);
    EXPECT_EQ(tint->GetType(), ParameterTypeFloat4);
    EXPECT_EQ(program->GetParameter("Extra")->GetArraySize(), 3);
    EXPECT_EQ(program->GetParameter("Image")->GetType(), ParameterTypeSampler2D);
    EXPECT_EQ(program->GetParameter("WorldViewProjection")->GetType(), ParameterTypeFloat4x4);

    // Taken before the failed lookups, so that the later comparison shows they add nothing to the
    // program's list.
    const int count = program->GetParameterCount();
    Parameter* missing = program->GetParameter("Nowhere");
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->GetArraySize(), 0);
    const float color[4] = {1, 2, 3, 4};
    // Setting a value on a missing parameter must pass quietly; an exception here would fail the
    // test. Asking for its type, next, must throw instead.
    missing->SetFloat(1, color);
    EXPECT_EQ(Testing::ThrownMessage([&] { missing->GetType(); }), "GetParameterType(): Parameter is not valid");
    EXPECT_EQ(program->GetParameter("Nowhere"), missing);
    EXPECT_EQ(program->GetParameterCount(), count);
    // Needs the program alive, so it comes before the closing brace, where the program is
    // destroyed ahead of its shaders.
    Utils::Transform::ReleaseProgram(program.get());
}

TEST_F(GLSLShadingTest, RefusalsSayWhy)
{
    for (const char* semantic : {"TEXCOORD9", "TEXCOORD03", "TEXCOORD 3", "ATTR5", "BLENDWEIGHT"}) {
        // The other fourteen entries are null. POSITION is accepted in the good list below, so a
        // refusal can only come from the second entry.
        const char* bad[16] = {"POSITION", semantic};
        // Starts at a value the check does not expect, so the 3 has to come from the exception.
        int code = -1;
        EXPECT_EQ(Testing::ThrownMessage([&] { delete device->CreateSemanticMap(bad); }, &code),
                  "The semantic is not supported by this backend (OpenGL+GLSL)")
            << semantic;
        EXPECT_EQ(code, 3) << semantic;
    }
    // There is no expectation here: an exception would fail the test. TEXCOORD without a number
    // and TEXCOORD7 may stand in one map.
    const char* good[16] = {"POSITION", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD7", "ATTR4"};
    delete device->CreateSemanticMap(good);
    // The undeclared name sits on the third line of this text, hence shader:3 in the message.
    const std::string broken = "float4 vsMain(float4 p : POSITION) : POSITION\n{\n    return p * nothing;\n}\n";
    const std::string message = Testing::ThrownMessage(
        [&] { delete device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, broken.c_str()); });
    EXPECT_NE(message.find("shader:3"), std::string::npos) << message;
    EXPECT_NE(message.find("nothing"), std::string::npos) << message;
    // The source is still the broken one, yet the message must be about the stage.
    EXPECT_EQ(Testing::ThrownMessage([&] { device->CreateShader(ShaderTypeGeometry, false, "gsMain", 0, broken.c_str()); }),
              "Non-default geometry shaders is not supported by this backend");
}

// What programs without the translator (the viewers') do: every shader from
// the build's pack, found by its source, entry point and stage; a source the
// pack lacks is refused, naming the pack and showing how the source begins.
TEST(GLSLShadingPackTest, ShadersComeFromThePackAndAMissingOneIsNamed)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    // The pack's stages are the test shaders' translations, filed under a
    // source that is no shader at all: only the pack can make it.
    const std::string stand = "not a shader: the pack knows it\n";
    auto pack = std::make_shared<GLSLTranslations>(GLSLTarget120);
    pack->Add(GLSLTranslations::Key(stand, "vsMain", ShaderTypeVertex),
              TranslateToGLSL(Testing::shadingVertexSource, "v", "vsMain", ShaderTypeVertex, GLSLTarget120));
    pack->Add(GLSLTranslations::Key(stand, "psMain", ShaderTypePixel),
              TranslateToGLSL(Testing::shadingPixelSource, "p", "psMain", ShaderTypePixel, GLSLTarget120));

    Halvex::Ref<SDLWindow> window(new SDLWindow(64, 64, "glsl pack test", false));
    for (bool given : {true, false}) {
        std::shared_ptr<const GLSLTranslations> translations = given ? pack : nullptr;
        // The factory captures the shared pointer by value and so keeps its own hold on the pack,
        // or on null in the second round.
        Halvex::Ref<SDLGLDevice> device(new SDLGLDevice(
            window.Get(), DepthStencilFormatD24S8, 0, 0,
            [translations](GLDevice* d) -> GLShadingContext* { return new GLSLShadingContext(d, translations, true); }));
        if (given) {
            std::unique_ptr<Shader> vs(device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, stand.c_str()));
            std::unique_ptr<Shader> ps(device->CreateShader(ShaderTypePixel, false, "psMain", 0, stand.c_str()));
            std::unique_ptr<Program> program(device->CreateProgram(vs.get(), ps.get()));
            EXPECT_EQ(program->GetParameter("Image")->GetType(), ParameterTypeSampler2D);
            Utils::Transform::ReleaseProgram(program.get());
        }
        // The stage is part of what the pack is asked for.
        EXPECT_EQ(Testing::ThrownMessage([&] { delete device->CreateShader(ShaderTypePixel, false, "vsMain", 0, stand.c_str()); }),
                  std::string("GLSL shader (vsMain): ") +
                      (given ? "GLSL/glsl120.pack has no translation of this source" : "no pack of GLSL translations was given") +
                      ", and the device was asked for the pack's only. The source begins:\n" + stand.substr(0, stand.size() - 1));
    }
}
