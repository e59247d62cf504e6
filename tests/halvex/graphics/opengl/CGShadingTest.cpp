/*
 * Runs Cg shaders on a real OpenGL device in a small window and checks what the shading context
 * reports, stores and refuses. The fixture builds a window, a device, two shaders and a program in
 * that order, since each needs the one before, and the tests share them through its members.
 * Parameters are set through the device's interface and read back through Cg's own calls, so both
 * ends of the path are checked. Vertex attributes go the other way round: a semantic map must be
 * current before an attribute is enabled, because its index is looked up there.
 */
#include "halvex/graphics/opengl/CGClasses.h"
#include "halvex/graphics/opengl/CGShadingContext.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "halvex/render/Transform.h"

#include "tests/support/Expect.h"
#include "tests/support/ReadPixel.h"
#include "tests/halvex/graphics/opengl/ShadingSources.h"

#include <gtest/gtest.h>

#include <Cg/cgGL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {


// Shortens the calls below. The code is optional, and the tests that ask for it start it at -1 so
// that a code never written can't look like an expected one.
std::string Message(const std::function<void()>& f, int* code = nullptr)
{
    return Testing::ThrownMessage(f, code);
}

class CGShadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test's body but not TearDown, which must therefore cope
        // with members that were never filled.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        window.Reset(new SDLWindow(64, 64, "cg test", false));
        device.Reset(new SDLGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0, CGShadingContext::Make));
        vs.reset(device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, Testing::shadingVertexSource));
        ps.reset(device->CreateShader(ShaderTypePixel, false, "psMain", 0, Testing::shadingPixelSource));
        program.reset(device->CreateProgram(vs.get(), ps.get()));
    }
    void TearDown() override
    {
        // The program is null when SetUp stopped early. The release has to come before the members
        // are destroyed, while the program's address is still good.
        if (program) {
            Utils::Transform::ReleaseProgram(program.get());
        }
    }

    // Reads back what Cg holds for a parameter, four floats for each element, so three elements
    // give twelve floats. Arrays and single parameters need different Cg calls. For a single
    // parameter only the first four floats are filled, so the count should then be 1.
    static std::vector<float> Values(CGparameter handle, int count)
    {
        std::vector<float> v(4 * count);
        if (cgGetParameterType(handle) == CG_ARRAY) {
            cgGLGetParameterArray4f(handle, 0, count, v.data());
        } else {
            cgGLGetParameter4f(handle, v.data());
        }
        return v;
    }

    // Members are destroyed in reverse order: the program, then the shaders, then the device and
    // the window. Moving the window or the device below the others would take the device away
    // while OpenGL objects still depend on it.
    Halvex::Ref<SDLWindow> window;
    Halvex::Ref<SDLGLDevice> device;
    std::unique_ptr<Shader> vs, ps;
    std::unique_ptr<Program> program;
};

} // namespace

TEST_F(CGShadingTest, CompileErrorsCarryTheListing)
{
    int code = -1;
    // The delete matters only if the shader is created after all: the test then fails without
    // leaking it.
    std::string message = Message(
        [&] { delete device->CreateShader(ShaderTypePixel, false, "psMain", 0, "float4 psMain() : COLOR { return x; }"); },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(message.find("The compile returned an error."), std::string::npos) << message;
    EXPECT_NE(message.find("undefined variable \"x\""), std::string::npos) << message;

    EXPECT_EQ(Message([&] { device->CreateShader(ShaderTypeGeometry, false, "gsMain", 0, ""); }),
              "Non-default geometry shaders is not supported by this backend");
    EXPECT_EQ(Message([&] { device->CreateShader(ShaderTypePixel, true, "psMain", 0, ""); }),
              "Only CG text shaders is supported by this backend");
    // A value outside the enumeration must be refused by name and not fall into one of the known
    // types.
    EXPECT_EQ(Message([&] { device->CreateShader(ShaderType(7), false, "x", 0, ""); }), "Invalid shader type enum");
    // A vertex shader stands in the geometry place, as the refusal depends on that argument being
    // given at all.
    EXPECT_EQ(Message([&] { device->CreateProgram(vs.get(), ps.get(), vs.get()); }),
              "This implementation does not support geometry shaders");
}

TEST_F(CGShadingTest, ParametersAreSharedByNameAcrossStages)
{
    // Listed by name: the uniforms of both stages, never the entry functions or their varyings.
    std::vector<std::string> names;
    for (int i = 0; i < program->GetParameterCount(); ++i) {
        names.push_back(program->GetParameter(i)->GetName().CStr());
    }
    // Tint is used by both stages but listed once, and the list is in alphabetical order rather
    // than the order of declaration.
    EXPECT_EQ(names, (std::vector<std::string>{"Count", "Extra", "Image", "Tint", "WorldViewProjection"}));
    // The cast reaches the Cg handles of the two stages, which the common interface does not
    // offer.
    CGParameter* tint = static_cast<CGParameter*>(program->GetParameter("Tint"));
    ASSERT_TRUE(tint->vertex && tint->pixel);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    // A single call must reach both stages, and the two reads below fetch the value from each
    // handle separately.
    tint->SetFloat4(1, color);
    EXPECT_EQ(Values(tint->vertex, 1), std::vector<float>(color, color + 4));
    EXPECT_EQ(Values(tint->pixel, 1), std::vector<float>(color, color + 4));
    EXPECT_EQ(tint->GetType(), ParameterTypeFloat4);

    CGParameter* extra = static_cast<CGParameter*>(program->GetParameter("Extra"));
    // A parameter used by one stage only has a null handle for the other, so code that walks both
    // handles must check them.
    EXPECT_EQ(extra->vertex, nullptr);
    EXPECT_EQ(extra->GetArraySize(), 3);
    EXPECT_EQ(extra->GetType(), ParameterTypeFloat4);
    const float three[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The count is in elements, not floats: three vectors of four take the twelve values.
    extra->SetFloat4(3, three);
    EXPECT_EQ(Values(extra->pixel, 3), std::vector<float>(three, three + 12));

    const int32_t countValue = 3;
    program->GetParameter("Count")->SetInt(1, &countValue);
    float read = 0;
    // The integer is read back as a float, which shows that it was converted and not copied bit by
    // bit.
    cgGLGetParameter1f(static_cast<CGParameter*>(program->GetParameter("Count"))->pixel, &read);
    EXPECT_EQ(read, 3.0f);
    EXPECT_EQ(program->GetParameter("Image")->GetType(), ParameterTypeSampler2D);

    const int count = program->GetParameterCount();
    // An unknown name gives an object that is not valid instead of a null pointer. Setting it does
    // nothing, so callers need no check for a uniform the compiler dropped, but asking for its
    // type throws.
    Parameter* missing = program->GetParameter("Nowhere");
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->GetArraySize(), 0);
    missing->SetFloat(1, color);
    EXPECT_EQ(Message([&] { missing->GetType(); }), "GetParameterType(): Parameter is not valid");
    // A second lookup returns the same object, and the count below shows that it is kept out of
    // the listed parameters.
    EXPECT_EQ(program->GetParameter("Nowhere"), missing);
    EXPECT_EQ(program->GetParameterCount(), count);
}

TEST_F(CGShadingTest, SemanticMapsAndAttributeFormats)
{
    // The entries not written here are null, so the second name is the one that causes the
    // refusal.
    const char* bad[16] = {"POSITION", "TEXCOORD9"};
    int code = -1;
    EXPECT_EQ(Message([&] { delete device->CreateSemanticMap(bad); }, &code),
              "The semantic is not supported by this backend (OpenGL+CG)");
    EXPECT_EQ(code, 3);
    // The place in this array is the attribute's index: 0 is POSITION, 2 is NORMAL and 3 is COLOR.
    // Index 1 has no semantic on purpose.
    const char* good[16] = {"POSITION", nullptr, "NORMAL", "COLOR", "ATTR3", "TEXCOORD"};
    std::unique_ptr<SemanticMap> map(device->CreateSemanticMap(good));
    GLShadingContext* context = device->GetShadingContext();
    // This has to come before the attributes are enabled, as they are given by index alone.
    context->SetSemanticMap(map.get());
    context->EnableAttribute(1, 4, GL_FLOAT, 16, false, 0);  // no semantic: nothing
    // Bytes are accepted for a colour when normalized. The first failure below differs mainly in
    // that flag.
    context->EnableAttribute(3, 4, GL_UNSIGNED_BYTE, 16, true, 0);
    const struct {
        int index;
        GLenum type;
        bool normalize;
        const char* message;
    } failures[] = {
        {3, GL_UNSIGNED_BYTE, false, "OpenGL2-devices can not use un-normalized non-float colors"},
        {2, GL_SHORT, false, "OpenGL2-devices can not use un-normalized non-float normals"},
        {0, GL_BYTE, false, "OpenGL2-devices can not use 8-bit integers for the POSITION semantic"},
        {0, GL_SHORT, true, "OpenGL2-devices can not normalize non-float for the POSITION semantic"},
    };
    for (auto f : failures) {
        EXPECT_EQ(Message([&] { context->EnableAttribute(f.index, 3, f.type, 12, f.normalize, 0); }), f.message);
    }
    // Turns off each index that was named, including those never enabled and the one without a
    // semantic, which must be harmless.
    for (int i = 0; i < 6; ++i) {
        context->DisableAttribute(i);
    }
}
