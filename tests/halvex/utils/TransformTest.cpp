/*
 * Checks which shader parameters a Transform uploads at each draw, and with what values, by
 * running it on a recording device that logs calls as text. A test changes matrices on the
 * Transform, issues a small draw, then compares the logged uploads or the values held by the
 * program's parameters. What one draw uploads depends on changes since earlier draws, so the order
 * of draws within a test matters. The fixture binds its program before it creates the Transform;
 * the last test does the reverse, with a program that declares a single matrix.
 */
#include "halvex/render/Transform.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

using namespace Halvex::Graphics;
using namespace Halvex::Utils;
using Halvex::Graphics::RecordingDevice;
using Halvex::Graphics::RecordingParameter;

namespace {

// The second draw in the upload test lists the parameters in this declaration order, with one
// extra TexelOffset in front.
const char* const allUniforms =
    "uniform float4x4 World; uniform float4x4 View; uniform float4x4 Projection; uniform float4x4 WorldView;"
    " uniform float4x4 ViewProjection; uniform float4x4 WorldViewProjection; uniform float4 ViewportConformFactor;"
    " uniform float4 TexelOffset; uniform float3x3 NormalMatrix;";

// A device with a program declaring every transform parameter, drawing one triangle at a time.
class TransformTest : public ::testing::Test {
protected:
    explicit TransformTest(bool originLowerLeft = true) : device(256, 128, originLowerLeft)
    {
        vs = device.CreateShader(ShaderTypeVertex, false, "vsMain", 0, allUniforms);
        ps = device.CreateShader(ShaderTypePixel, false, "psMain", 0, "");
        program = device.CreateProgram(vs, ps);
        device.SetProgram(program);
        transform = new Transform(&device);
    }
    // The Transform goes first, then its per-program data is released while the program still
    // exists, and the shaders outlive the program linked from them. The device is a member, so it
    // is destroyed after this body has run.
    ~TransformTest() override
    {
        delete transform;
        Transform::ReleaseProgram(program);
        delete program;
        delete vs;
        delete ps;
    }

    // The parameter uploads one draw makes, in order.
    std::vector<std::string> Draw()
    {
        // Dropping earlier entries keeps setup calls, and uploads from previous draws, out of the
        // result.
        device.log.clear();
        device.Draw(0, 3);
        std::vector<std::string> uploads;
        for (const std::string& line : device.log) {
            if (line.rfind("Set", 0) == 0) {
                // Keeps what follows the first space, so "SetMatrix4x4 World" becomes "World". A
                // "Set" entry without a space is kept whole, because npos + 1 wraps to 0.
                uploads.push_back(line.substr(line.find(' ') + 1));
            }
        }
        return uploads;
    }

    // Reads the values last stored in the parameter. The name must be one the program declares,
    // since the lookup result is dereferenced unchecked.
    std::vector<float> Value(const char* name)
    {
        return static_cast<RecordingParameter*>(program->GetParameter(name))->values;
    }

    RecordingDevice device;
    Shader* vs;
    Shader* ps;
    Program* program;
    Transform* transform;
};

// TEST_F needs a default-constructible fixture, so the origin choice gets its own class.
class TopOriginTransformTest : public TransformTest {
protected:
    TopOriginTransformTest() : TransformTest(false) {}
};

} // namespace

TEST_F(TransformTest, UploadsWhatChangedAndNothingElse)
{
    const std::vector<std::string> everything = {"World", "View", "Projection", "WorldView", "ViewProjection",
                                                 "WorldViewProjection", "ViewportConformFactor", "NormalMatrix"};
    // On the first draw TexelOffset comes once, ahead of the rest; on the second it appears twice.
    std::vector<std::string> first = {"TexelOffset"};
    first.insert(first.end(), everything.begin(), everything.end());
    EXPECT_EQ(Draw(), first);
    // The flags were set at construction and stay set after a first draw of a new program.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"TexelOffset", "World", "View", "Projection", "WorldView",
                                                "ViewProjection", "WorldViewProjection", "ViewportConformFactor",
                                                "TexelOffset", "NormalMatrix"}));
    EXPECT_EQ(Draw(), (std::vector<std::string>{"TexelOffset"}));
    transform->DisableTexelOffset();
    EXPECT_EQ(Draw(), (std::vector<std::string>{}));

    // Only World and what is derived from it go up again: View, Projection and ViewProjection are
    // absent.
    transform->Translate(1, 2, 3);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"World", "WorldView", "WorldViewProjection", "ViewportConformFactor",
                                                "TexelOffset", "NormalMatrix"}));
    // A new projection leaves World, View, WorldView and NormalMatrix alone.
    transform->Perspective(60, 2, 1, 10);
    EXPECT_EQ(Draw(), (std::vector<std::string>{"Projection", "ViewProjection", "WorldViewProjection",
                                                "ViewportConformFactor", "TexelOffset"}));
    EXPECT_EQ(Value("World")[12], 1.0f);
    // Disabling the offset stops the upload at every draw, but draws after a matrix change still
    // send it, as zeros.
    EXPECT_EQ(Value("TexelOffset"), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(TransformTest, LocalTransformsApplyFirst)
{
    // The later call acts on the point first: (1,0,0) turns to (0,1,0), then moves to (1,1,0). The
    // opposite order would give (0,2,0).
    transform->Translate(1, 0, 0);
    transform->Rotate(90, 0, 0, 1);
    Vector3t<float> origin = transform->GetWorld().TransformPoint(Vector3t<float>(0, 0, 0));
    EXPECT_NEAR(origin.x, 1, 1e-6f);
    EXPECT_NEAR(origin.y, 0, 1e-6f);
    Vector3t<float> tip = transform->GetWorld().TransformPoint(Vector3t<float>(1, 0, 0));
    EXPECT_NEAR(tip.x, 1, 1e-6f);
    EXPECT_NEAR(tip.y, 1, 1e-6f);
}

TEST_F(TransformTest, StacksRestoreAndMarkChanged)
{
    // Two draws are needed to use up the initial changed flags; a third would upload TexelOffset
    // alone. The full list after Pop therefore comes from the stack calls and Scale, although
    // World is back to identity.
    Draw();
    Draw();
    transform->Push();
    transform->Scale(2, 2, 2);
    transform->Pop();
    EXPECT_EQ(transform->GetWorld(), Matrix4());
    EXPECT_EQ(Draw(), (std::vector<std::string>{"TexelOffset", "World", "View", "Projection", "WorldView",
                                                "ViewProjection", "WorldViewProjection", "ViewportConformFactor",
                                                "TexelOffset", "NormalMatrix"}));
}

TEST_F(TransformTest, NormalMatrixIsTheInverseTransposeOfWorld)
{
    transform->Scale(2, 4, 8);
    Draw();
    // For a pure scale the inverse transpose is the reciprocals on the diagonal: 1/2, 1/4, 1/8.
    EXPECT_EQ(Value("NormalMatrix"), (std::vector<float>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}));
    transform->SetWorld(Matrix4::Scaling(0, 1, 1));  // singular: its own transpose
    Draw();
    EXPECT_EQ(Value("NormalMatrix"), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(TopOriginTransformTest, RenderTargetsFlipTheProjection)
{
    // The size differs from the device's 256 by 128, so the texel offset checked below shows which
    // of the two was used.
    Texture2D* target = device.CreateTexture2D(64, 32, PixelFormatR8G8B8A8, true);
    Surface* surface = target->GetSurface(0);
    device.SetRenderTargets(1, &surface, nullptr);
    const Matrix4 projection = Matrix4::PerspectiveMatrix(false, 60, 2, 1, 10);
    transform->SetProjection(projection);
    Draw();
    Draw();
    // Multiplying on the right by a y scale of -1 negates clip-space y after projection.
    const Matrix4 flipped = projection * Matrix4::Scaling(1, -1, 1);
    EXPECT_EQ(Value("Projection"), std::vector<float>(flipped.m, flipped.m + 16));
    EXPECT_EQ(Value("ViewportConformFactor"), (std::vector<float>{1, -1, 1, 1}));
    EXPECT_EQ(Value("TexelOffset"), (std::vector<float>{0.5f / 64, 0.5f / 32, 0, 0}));
    // The flip reaches only the uploaded values; the stored projection stays as it was set.
    EXPECT_EQ(transform->GetProjection(), projection);
    // The flip is applied anew at every draw.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"TexelOffset", "Projection", "ViewProjection",
                                                "WorldViewProjection", "ViewportConformFactor", "TexelOffset"}));
    delete target;
}

TEST(Transform, ProgramsWithoutTheParametersAreSkipped)
{
    RecordingDevice device;
    Shader* vs = device.CreateShader(ShaderTypeVertex, false, "vsMain", 0, "uniform float4x4 WorldViewProjection;");
    Shader* ps = device.CreateShader(ShaderTypePixel, false, "psMain", 0, "");
    Program* program = device.CreateProgram(vs, ps);
    {
        // The inner scope ends the Transform before the program and device it works with.
        Transform transform(&device);
        device.SetProgram(program);
        device.log.clear();
        device.Draw(0, 3);
        EXPECT_EQ(device.log, (std::vector<std::string>{"SetMatrix4x4 WorldViewProjection", "ApplyBlendState",
                                                        "ApplyDepthStencilState", "ApplyRasterizerState",
                                                        "ApplyInputLayout", "Draw(0,3)"}));
        device.SetProgram(nullptr);
        transform.Detach();
        // A repeated Detach must be harmless, and the destructor still runs after both.
        transform.Detach();
    }
    Transform::ReleaseProgram(program);
    delete program;
    delete vs;
    delete ps;
}
