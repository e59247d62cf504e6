// The open-sea components, in sections: horizon, water, puff buffer, clouds.

#include "Clouds.h"
#include "EffectMath.h"
#include "Horizon.h"
#include "Water.h"
#include "torvu/render/Blitter.h"
#include "torvu/services/Services.h"
#include "halvex/utils/State.h"
#include "halvex/utils/Transform.h"

#include <algorithm>

namespace Parvo {

using namespace Halvex::Graphics;
using Torvu::Services;

// ---------------------------------------------------------------- horizon

Horizon::Horizon()
{
    Program* p = program.Load("Shaders/Horizon.cg");
    horizon = p->GetParameter("horizon");
    time = p->GetParameter("time");
    normalMap = p->GetParameter("normalMap");
    cube.Load("Outdoors/opensea_*.png");
    waves.Load("Outdoors/hnmap1.jpg");
    Device* device = Services::Current()->GetDevice();
    const InputElement element = {0, 0, 3, 0, DataTypeFloat32, 0};
    layout = device->CreateInputLayout(&element, 1);
    const float corners[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                 {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    vertices = device->CreateVertexBuffer(BufferModeStatic, sizeof corners, 12);
    vertices->SetData(corners, 0, 0);
    const uint16_t faces[36] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 4, 5, 1, 1, 0, 4,
                                5, 6, 2, 2, 1, 5, 6, 7, 3, 3, 2, 6, 7, 4, 0, 0, 3, 7};
    indices = device->CreateIndexBuffer(BufferModeStatic, sizeof faces, IndexType16);
    indices->SetData(faces, 0, 0);
}

Horizon::~Horizon()
{
    indices->Release();
    vertices->Release();
    layout->Release();
}

void Horizon::Draw()
{
    Services* services = Services::Current();
    Device* device = services->GetDevice();
    device->SetProgram(program.Get());
    horizon->SetSampler(cube.Get());
    normalMap->SetSampler(waves.Get());
    const float t = 0.175f * services->GetTime();
    time->SetFloat(1, &t);
    Halvex::Utils::Transform* transform = services->GetTransform();
    transform->PushWorld();
    transform->PushView();
    transform->LoadIdentityWorld();
    const Vec3 look = services->GetCameraTarget() - services->GetCameraPosition();
    const Vec3 up = services->GetCameraUp();
    transform->LookAt(0, 0, 0, look.x, look.y, look.z, up.x, up.y, up.z);
    Halvex::Utils::State* state = services->GetState();
    state->DisableDepthTest();
    state->SetCullFace(CullFaceNone);
    device->SetInputLayout(layout);
    device->SetVertexBuffer(0, vertices);
    device->SetIndexBuffer(indices);
    device->SetPrimitiveType(PrimitiveTypeTriangleList);
    device->DrawIndexed(0, 36, 0, 8);
    state->EnableDepthTest(CompareFunctionLess);
    transform->PopWorld();
    transform->PopView();
}

// ---------------------------------------------------------------- water

Water::Water()
{
    quad = new Halvex::Utils::GeoStream(Services::Current()->GetDevice(), 6);
    quad->Begin(PrimitiveTypeTriangleStrip);
    quad->TexCoord(0, 0);
    quad->Vertex(-100000, 100000, 0, 1);
    quad->TexCoord(1, 0);
    quad->Vertex(100000, 100000, 0, 1);
    quad->TexCoord(0, 1);
    quad->Vertex(-100000, -100000, 0, 1);
    quad->TexCoord(1, 1);
    quad->Vertex(100000, -100000, 0, 1);
    quad->End(false);
    Program* p = program.Load("Shaders/Water.cg");
    cameraPosition = p->GetParameter("cameraPosition");
    reflectionMap = p->GetParameter("reflectionMap");
    normalMap = p->GetParameter("normalMap");
    time = p->GetParameter("time");
    depth.Load("Shaders/Depth.cg");
    cube.Load("Outdoors/opensea_*.png");
    waves.Load("Outdoors/hnmap1.jpg");
}

Water::~Water() { quad->Release(); }

void Water::Draw()
{
    Services* services = Services::Current();
    Halvex::Utils::State* state = services->GetState();
    state->EnableBlending(BlendOperandSourceAlpha, BlendOperandOneMinusSourceAlpha);
    services->GetDevice()->SetProgram(program.Get());
    reflectionMap->SetSampler(cube.Get());
    normalMap->SetSampler(waves.Get());
    const Vec3 eye = services->GetCameraPosition();
    const float position[3] = {eye.x, eye.y, eye.z};
    cameraPosition->SetFloat3(1, position);
    const float t = 0.175f * services->GetTime();
    time->SetFloat(1, &t);
    quad->Draw();
    state->DisableBlending();
}

// ---------------------------------------------------------------- puff buffer

PuffBuffer::PuffBuffer(int count, const std::vector<Halvex::Utils::Vector3t<float>>& positions)
    : count(count), vertices(size_t(count) * 4), indices(size_t(count) * 6), keys(count)
{
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            Vertex& v = vertices[size_t(i) * 4 + c];
            v.puff = int16_t(i);
            v.corner = int16_t(c);
            v.position[0] = positions[i].x, v.position[1] = positions[i].y, v.position[2] = positions[i].z;
            v.extra = 0;
        }
        const uint16_t q = uint16_t(4 * i);
        const uint16_t group[6] = {q, uint16_t(q + 1), uint16_t(q + 2), uint16_t(q + 2), uint16_t(q + 3), q};
        std::copy(group, group + 6, indices.begin() + 6 * i);
    }
    Device* device = Services::Current()->GetDevice();
    vertexBuffer = device->CreateVertexBuffer(BufferModeStatic, count * 80, 20);
    vertexBuffer->SetData(vertices.data(), 0, 0);
    indexBuffer = device->CreateIndexBuffer(BufferModeDynamic, count * 12, IndexType16);
    UploadIndices();
}

PuffBuffer::~PuffBuffer()
{
    indexBuffer->Release();
    vertexBuffer->Release();
}

void PuffBuffer::SortByDistance(const Halvex::Utils::Vector3t<float>& eye)
{
    // The groups are nearly in order from the frame before: an insertion sort costs little.
    for (int g = 0; g < count; ++g) {
        const float* p = vertices[indices[size_t(g) * 6]].position;
        const float dx = p[0] - eye.x, dy = p[1] - eye.y, dz = p[2] - eye.z;
        keys[g] = dx * dx + dy * dy + dz * dz;
    }
    for (int g = 1; g < count; ++g) {
        const float key = keys[g];
        uint16_t group[6];
        std::copy(indices.begin() + 6 * g, indices.begin() + 6 * g + 6, group);
        int h = g;
        while (h > 0 && keys[h - 1] >= key) {
            keys[h] = keys[h - 1];
            std::copy(indices.begin() + 6 * (h - 1), indices.begin() + 6 * h, indices.begin() + 6 * h);
            --h;
        }
        keys[h] = key;
        std::copy(group, group + 6, indices.begin() + 6 * h);
    }
}

void PuffBuffer::UploadIndices() { indexBuffer->SetData(indices.data(), 0, 0); }

void PuffBuffer::Draw()
{
    Device* device = Services::Current()->GetDevice();
    device->SetVertexBuffer(0, vertexBuffer);
    device->SetIndexBuffer(indexBuffer);
    device->SetPrimitiveType(PrimitiveTypeTriangleList);
    device->DrawIndexed(0, 6 * count, 0, 4 * count);
}

// ---------------------------------------------------------------- clouds

float Clouds::accumulator = 0;

Clouds::Clouds()
{
    Program* p = program.Load("Shaders/Clouds.cg");
    time = p->GetParameter("time");
    normalMap = p->GetParameter("normalMap");
    texture = p->GetParameter("texture");
    heights.Load("Outdoors/hmap1.jpg");
    puff.Load("Outdoors/sky.png");
    std::vector<Halvex::Utils::Vector3t<float>> positions;
    for (int i = 0; i < puffCount; ++i) {
        const float r0 = 2 * Random01() - 1, r1 = 2 * Random01() - 1, r2 = 2 * Random01() - 1;
        positions.emplace_back(6000 * r2, 6000 * r1, 800 + 200 * r0);
    }
    puffs = new PuffBuffer(puffCount, positions);
    const InputElement elements[3] = {{8, 0, 2, 0, DataTypeInt16, 0},
                                      {0, 0, 3, 4, DataTypeFloat32, 0},
                                      {9, 0, 1, 16, DataTypeFloat32, 0}};
    layout = Services::Current()->GetDevice()->CreateInputLayout(elements, 3);
    p = overlay.Load("Shaders/CloudOverlay.cg");
    overlayTex = p->GetParameter("Tex");
    overlayScale = p->GetParameter("Scale");
    overlayLimit = p->GetParameter("Limit");
    const Halvex::Utils::Vector2t<int> window = Services::Current()->GetWindowViewportSize();
    halfSize = new Torvu::Framebuffer(false, std::max(1, (window.x + 1) / 2), std::max(1, (window.y + 1) / 2));
}

Clouds::~Clouds()
{
    delete halfSize;
    layout->Release();
    delete puffs;
}

void Clouds::Draw()
{
    Services* services = Services::Current();
    puffs->SortByDistance(services->GetCameraPosition());
    if (accumulator > 1) {
        accumulator -= 1;
        puffs->UploadIndices();
    }
    accumulator += services->GetFrameDelta();
    Device* device = services->GetDevice();
    device->SetProgram(program.Get());
    normalMap->SetSampler(heights.Get());
    texture->SetSampler(puff.Get());
    const float t = services->GetTime();
    time->SetFloat(1, &t);
    Halvex::Utils::State* state = services->GetState();
    state->DisableDepthTest();
    state->SetDepthWrite(false);
    state->SetCullFace(CullFaceNone);

    int x, y, width, height;
    device->GetViewport(&x, &y, &width, &height);
    const int w = std::min(halfSize->GetWidth(), std::max(1, (width + 1) / 2));
    const int h = std::min(halfSize->GetHeight(), std::max(1, (height + 1) / 2));
    halfSize->Bind();
    device->SetViewport(0, 0, w, h);
    device->Clear(ClearColor, 0, 0, 0, 0, 1.0f, 0);
    // Over blending into a clear target leaves the colour premultiplied by the
    // coverage gathered in alpha; laid over the picture with (1, 1 - alpha) it
    // gives what drawing the puffs straight onto it gives.
    state->EnableBlending(BlendOperandSourceAlpha, BlendOperandOneMinusSourceAlpha, BlendOperandOne,
                          BlendOperandOneMinusSourceAlpha);
    device->SetInputLayout(layout);
    puffs->Draw();
    halfSize->Unbind();
    device->SetViewport(x, y, width, height);

    device->SetProgram(overlay.Get());
    overlayTex->SetSampler(halfSize->GetTexture(), services->GetBlitter()->GetClampSampler());
    const float scale[2] = {float(w) / halfSize->GetWidth(), float(h) / halfSize->GetHeight()};
    overlayScale->SetFloat2(1, scale);
    const float limit[2] = {(w - 0.5f) / halfSize->GetWidth(), (h - 0.5f) / halfSize->GetHeight()};
    overlayLimit->SetFloat2(1, limit);
    state->EnableBlending(BlendOperandOne, BlendOperandOneMinusSourceAlpha);
    services->GetBlitter()->DrawQuad("clouds laid over");
    state->DisableBlending();
    state->SetDepthWrite(true);
    state->EnableDepthTest(CompareFunctionLess);
}

} // namespace Parvo
