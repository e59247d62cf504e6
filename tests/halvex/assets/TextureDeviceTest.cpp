#include "halvex/assets/Proxy.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "tests/support/MapFileSystem.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A square PNG of one colour.
std::string SolidPng(int size, unsigned char r, unsigned char g, unsigned char b)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::string row;
    for (int x = 0; x < size; ++x) {
        row += {char(r), char(g), char(b)};
    }
    for (int y = 0; y < size; ++y) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

const char* const shader = R"(
uniform sampler2D Image;
uniform samplerCUBE Sky;
uniform float Mode;
void vsMain(float4 position : POSITION, float3 uv : TEXCOORD0, out float4 oPosition : POSITION, out float3 oUv : TEXCOORD0)
{
    oPosition = position;
    oUv = uv;
}
float4 psMain(float3 uv : TEXCOORD0) : COLOR
{
    return Mode > 0.5 ? texCUBE(Sky, uv) : tex2D(Image, uv.xy);
}
)";

struct Releaser {
    void operator()(Object* o) const { o->Release(); }
};

} // namespace

TEST(TextureDevice, MipChainsAndCubeMapsUploadAndSample)
{
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no X display";
    }
    std::unique_ptr<SDLWindow, Releaser> window(new SDLWindow(64, 64, "texture test", false));
    std::unique_ptr<Device, Releaser> device(CreateOpenGLDevice(window.get(), DepthStencilFormatD24S8, 0, 0));
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    files->files["red4.png"] = SolidPng(4, 255, 0, 0);
    files->files["green2.png"] = SolidPng(2, 0, 255, 0);
    files->files["blue1.png"] = SolidPng(1, 0, 0, 255);
    const unsigned char faces[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const char* suffixes[6] = {"px", "py", "pz", "nx", "ny", "nz"};
    for (int k = 0; k < 6; ++k) {
        files->files[std::string("sky_") + suffixes[k] + ".png"] = SolidPng(8, faces[k][0], faces[k][1], faces[k][2]);
    }
    files->files["Shaders/Sample.cg"] = shader;
    {
        Utils::Assets::Proxy proxy(files, device.get(), nullptr, nullptr);
        Texture2D* chain = proxy.LoadTexture2D("red4.png;green2.png;blue1.png", nullptr);
        TextureCube* sky = proxy.LoadTextureCube("sky_*.png", nullptr);
        Program* program = proxy.LoadProgram("Shaders/Sample.cg", nullptr);

        // Quads in clip space covering 4, 2 and 1 pixels of the 64 x 64 window.
        struct Vertex {
            float x, y, z, u, v, w;
        };
        std::vector<Vertex> v;
        auto quad = [&](float x, float y, float size, float u0, float v0, float w0, float u1, float v1) {
            const Vertex q[6] = {{x, y, 0, u0, v0, w0}, {x + size, y, 0, u1, v0, w0}, {x + size, y + size, 0, u1, v1, w0},
                                 {x, y, 0, u0, v0, w0}, {x + size, y + size, 0, u1, v1, w0}, {x, y + size, 0, u0, v1, w0}};
            v.insert(v.end(), q, q + 6);
        };
        const float pixel = 2.0f / 64;
        quad(-1, -1, 4 * pixel, 0, 0, 0, 1, 1);        // level 0
        quad(-0.5f, -1, 2 * pixel, 0, 0, 0, 1, 1);     // level 1
        quad(0, -1, 1 * pixel, 0, 0, 0, 1, 1);         // level 2
        quad(0.5f, 0.5f, 8 * pixel, 1, 0, 0, 1, 0.1f); // the cube, looking along +X
        std::unique_ptr<VertexBuffer> vb(device->CreateVertexBuffer(BufferModeStatic, int(v.size() * sizeof(Vertex)),
                                                                    sizeof(Vertex)));
        vb->SetData(v.data(), 0, 0);
        const InputElement elements[2] = {{0, 0, 3, 0, DataTypeFloat32, 0}, {8, 0, 3, 12, DataTypeFloat32, 0}};
        std::unique_ptr<InputLayout> layout(device->CreateInputLayout(elements, 2));
        SamplerStateDesc nearest = {FilterModePoint, FilterModePoint, FilterModePoint, AddressModeClamp,
                                    AddressModeClamp, 0};
        std::unique_ptr<SamplerState> sampler(device->CreateSamplerState(&nearest));

        device->SetProgram(program);
        device->SetInputLayout(layout.get());
        device->SetVertexBuffer(0, vb.get());
        program->GetParameter("Image")->SetSampler(chain, sampler.get());
        program->GetParameter("Sky")->SetSampler(sky);
        device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
        const float twoD = 0, cube = 1;
        program->GetParameter("Mode")->SetFloat(1, &twoD);
        device->Draw(0, 18);
        program->GetParameter("Mode")->SetFloat(1, &cube);
        device->Draw(18, 6);

        auto pixelAt = [](int x, int y) {
            unsigned char p[4];
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            return (p[0] << 16) | (p[1] << 8) | p[2];
        };
        EXPECT_EQ(pixelAt(1, 1), 0xFF0000);
        EXPECT_EQ(pixelAt(16, 0), 0x00FF00);
        EXPECT_EQ(pixelAt(32, 0), 0x0000FF);
        EXPECT_EQ(pixelAt(52, 52), 0xFF0000);  // +X face
    }
    files->Release();
}
