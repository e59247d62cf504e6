// Both shading contexts of the OpenGL device draw the same textured,
// transformed quad from one source: the transform's matrix, a uniform both
// stages share, an array, a sampler with its sampling, a cube sampler.

#include "halvex/graphics/opengl/CGShadingContext.h"
#include "halvex/graphics/opengl/GLSLShadingContext.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/render/Transform.h"
#include "halvex/utils/Ref.h"

#include "tests/halvex/graphics/opengl/ShadingSources.h"
#include "tests/support/ReadPixel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {

struct Path {
    const char* name;
    SDLGLDevice::ShadingContextFactory make;
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class ShadingPixelTest : public ::testing::TestWithParam<Path> {};

} // namespace

TEST_P(ShadingPixelTest, DrawsATexturedTransformedQuad)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    Halvex::Ref<SDLWindow> window(new SDLWindow(64, 64, "shading test", false));
    Halvex::Ref<SDLGLDevice> device(new SDLGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0, GetParam().make));
    std::unique_ptr<Shader> vs(device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, Testing::shadingVertexSource));
    std::unique_ptr<Shader> ps(device->CreateShader(ShaderTypePixel, false, "psMain", 0, Testing::shadingPixelSource));
    std::unique_ptr<Program> program(device->CreateProgram(vs.get(), ps.get()));

    struct Vertex {
        float x, y, z, u, v;
    };
    const Vertex quad[6] = {{-0.5f, -0.5f, 0, 0, 0}, {0.5f, -0.5f, 0, 1, 0}, {0.5f, 0.5f, 0, 1, 1},
                            {-0.5f, -0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 1, 1},  {-0.5f, 0.5f, 0, 0, 1}};
    std::unique_ptr<VertexBuffer> vb(device->CreateVertexBuffer(BufferModeStatic, sizeof quad, sizeof(Vertex)));
    vb->SetData(quad, 0, 0);
    const InputElement elements[2] = {{0, 0, 3, 0, DataTypeFloat32, 0}, {8, 0, 2, 12, DataTypeFloat32, 0}};
    std::unique_ptr<InputLayout> layout(device->CreateInputLayout(elements, 2));

    // 2 x 2 texels, first row first (the bottom of the image): red, green; blue, white.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::unique_ptr<Texture2D> texture(device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false));
    texture->SetData(0, texels, false);
    SamplerStateDesc point = {FilterModePoint, FilterModePoint, FilterModeNone, AddressModeClamp, AddressModeClamp, 0};
    std::unique_ptr<SamplerState> sampler(device->CreateSamplerState(&point));

    {
        Utils::Transform transform(device.Get());
        transform.Translate(0.5f, 0.5f, 0);  // into the upper-right quarter of the window

        device->SetProgram(program.get());
        // The array's last element, times a count set as an integer, adds nothing but its own term.
        const float white[4] = {1, 1, 1, 1}, extra[12] = {0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0};
        const int32_t count = 3;
        program->GetParameter("Tint")->SetFloat4(1, white);
        program->GetParameter("Extra")->SetFloat4(3, extra);
        program->GetParameter("Count")->SetInt(1, &count);
        program->GetParameter("Image")->SetSampler(texture.get(), sampler.get());
        device->SetInputLayout(layout.get());
        device->SetVertexBuffer(0, vb.get());
        device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
        device->Draw(0, 6);

        EXPECT_EQ(ReadPixel(40, 40), 0xFF0000u);
        EXPECT_EQ(ReadPixel(56, 40), 0x00FF00u);
        EXPECT_EQ(ReadPixel(40, 56), 0x0000FFu);
        EXPECT_EQ(ReadPixel(56, 56), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(10, 10), 0x000000u);
        EXPECT_EQ(ReadPixel(20, 50), 0x000000u);

        // A grey term from the array's last element, three times over, fills the red texel up.
        const float grey[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0.1f, 0.1f, 0};
        program->GetParameter("Extra")->SetFloat4(3, grey);
        device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
        device->Draw(0, 6);
        const uint32_t red = ReadPixel(40, 40);
        EXPECT_EQ(red >> 16, 0xFFu);
        EXPECT_NEAR(double((red >> 8) & 0xFF), 0.3 * 255, 2);

        // A cube map samples through the same path.
        std::unique_ptr<TextureCube> cube(device->CreateTextureCube(4, PixelFormatR8G8B8A8, false));
        program->GetParameter("Image")->SetSampler(cube.get());
    }
    Utils::Transform::ReleaseProgram(program.get());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ShadingPixelTest,
                         ::testing::Values(Path{"Cg", CGShadingContext::Make}, Path{"GLSL", GLSLShadingContext::Make}),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });
