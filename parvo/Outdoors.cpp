// The open-sea components, in sections: horizon, water, puff buffer, clouds.

#include "Clouds.h"
#include "EffectMath.h"
#include "Horizon.h"
#include "Water.h"
#include "torvu/render/Blitter.h"
#include "torvu/services/Services.h"
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/render/State.h"
#include "halvex/render/Transform.h"

#include <algorithm>
#include <cmath>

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
    layout.Reset(device->CreateInputLayout(&element, 1));
    const float corners[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                 {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    vertices.Reset(device->CreateVertexBuffer(BufferModeStatic, sizeof corners, 12));
    vertices->SetData(corners, 0, 0);
    // Two triangles for each face of the cube. Their winding does not face one way throughout,
    // which is harmless only because Draw switches culling off.
    const uint16_t faces[36] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 4, 5, 1, 1, 0, 4,
                                5, 6, 2, 2, 1, 5, 6, 7, 3, 3, 2, 6, 7, 4, 0, 0, 3, 7};
    indices.Reset(device->CreateIndexBuffer(BufferModeStatic, sizeof faces, IndexType16));
    indices->SetData(faces, 0, 0);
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
    // Looking from the origin along target minus eye keeps the camera's turn and drops its place:
    // eye (10, 0, 0) and target (10, 0, -5) give (0, 0, -5).
    transform->LookAt(0, 0, 0, look.x, look.y, look.z, up.x, up.y, up.z);
    Halvex::Utils::State* state = services->GetState();
    // Without the depth test the cube's small size does not matter, but it paints over what is
    // already there, so the sky has to come first.
    state->DisableDepthTest();
    state->SetCullFace(CullFaceNone);
    device->SetInputLayout(layout.Get());
    device->SetVertexBuffer(0, vertices.Get());
    device->SetIndexBuffer(indices.Get());
    device->SetPrimitiveType(PrimitiveTypeTriangleList);
    device->DrawIndexed(0, 36, 0, 8);
    state->EnableDepthTest(CompareFunctionLess);
    transform->PopWorld();
    transform->PopView();
}

// ---------------------------------------------------------------- water

Water::Water()
{
    // One strip of four vertices in the plane z = 0, filled once. End(false) closes the stream
    // without drawing, and Draw reuses the vertices every frame.
    quad.Reset(new Halvex::Utils::GeoStream(Services::Current()->GetDevice(), 6));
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

void Water::Draw()
{
    Services* services = Services::Current();
    Halvex::Utils::State* state = services->GetState();
    // The water is mixed by its alpha with what is already in the target, so whatever should show
    // through must be drawn before it.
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
    // A puff's four vertices share its centre and differ only in corner, so the shader program has
    // to spread them. positions must hold at least count entries.
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            Vertex& v = vertices[size_t(i) * 4 + c];
            v.puff = int16_t(i);
            v.corner = int16_t(c);
            v.position[0] = positions[i].x, v.position[1] = positions[i].y, v.position[2] = positions[i].z;
            v.extra = 0;
        }
        // Puff 3 gets 12, 13, 14, 14, 15, 12. Indices have 16 bits, so count may not exceed 16384,
        // where the last vertex is 65535.
        const uint16_t q = uint16_t(4 * i);
        const uint16_t group[6] = {q, uint16_t(q + 1), uint16_t(q + 2), uint16_t(q + 2), uint16_t(q + 3), q};
        std::copy(group, group + 6, indices.begin() + 6 * i);
    }
    Device* device = Services::Current()->GetDevice();
    // 80 bytes are four vertices of 20, and the 12 below are six 16-bit indices. Only the index
    // buffer is dynamic, because sorting never moves a vertex.
    vertexBuffer.Reset(device->CreateVertexBuffer(BufferModeStatic, count * 80, 20));
    vertexBuffer->SetData(vertices.data(), 0, 0);
    indexBuffer.Reset(device->CreateIndexBuffer(BufferModeDynamic, count * 12, IndexType16));
    UploadIndices();
}

void PuffBuffer::SortByDistance(const Halvex::Utils::Vector3t<float>& eye)
{
    // The groups are nearly in order from the frame before: an insertion sort costs little.
    for (int g = 0; g < count; ++g) {
        // A group's first index is enough to find its puff, since all four vertices hold the same
        // position. Squared distances sort like distances and save the square root.
        const float* p = vertices[indices[size_t(g) * 6]].position;
        const float dx = p[0] - eye.x, dy = p[1] - eye.y, dz = p[2] - eye.z;
        keys[g] = dx * dx + dy * dy + dz * dz;
    }
    // Keys and groups of six move together, so a puff's triangles stay whole. With keys 1, 9, 4
    // the third group is lifted out, 9 shifts up and the group lands between them. The GPU sees
    // nothing of this until UploadIndices.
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
    device->SetVertexBuffer(0, vertexBuffer.Get());
    device->SetIndexBuffer(indexBuffer.Get());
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
    // These offsets have to match PuffBuffer's Vertex: puff and corner at 0, position at 4, extra
    // at 16, 20 bytes in all.
    const InputElement elements[3] = {{8, 0, 2, 0, DataTypeInt16, 0},
                                      {0, 0, 3, 4, DataTypeFloat32, 0},
                                      {9, 0, 1, 16, DataTypeFloat32, 0}};
    layout.Reset(Services::Current()->GetDevice()->CreateInputLayout(elements, 3));
    p = overlay.Load("Shaders/CloudOverlay.cg");
    overlayTex = p->GetParameter("Tex");
    overlayScale = p->GetParameter("Scale");
    overlayLimit = p->GetParameter("Limit");
    const Halvex::Utils::Vector2t<int> window = Services::Current()->GetWindowViewportSize();
    // Half of each side, rounded up and at least 1: a window 1281 wide gives 641. The size stays
    // fixed, so Draw clamps its viewport to it.
    halfSize = new Torvu::Framebuffer(false, std::max(1, (window.x + 1) / 2), std::max(1, (window.y + 1) / 2));
    cover.Reset(new Halvex::Utils::GeoStream(Services::Current()->GetDevice(), 6));

    // How far from its centre the puff image has any coverage, in halves of
    // its width; the texture's loader has just read the bitmap.
    Halvex::Utils::Assets::Proxy* proxy = Services::Current()->GetProxy();
    Halvex::Utils::Assets::Bitmap2D* bitmap = proxy->LoadBitmap2D(puff.GetDescriptor(), this);
    proxy->ReleaseOwner(this);
    if (bitmap->GetPixelFormat() == PixelFormatR8G8B8A8) {
        const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
        const unsigned char* pixels = bitmap->GetData();
        puffTexels = std::max(bw, bh);
        footprint = 0;
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                // Any alpha above zero counts. Texel centres are mapped to -1..1, column 0 of 4
                // lying at -0.75. footprint is the largest distance from the middle, a radius, so
                // it holds however the puff is turned.
                if (pixels[(size_t(y) * bw + x) * 4 + 3]) {
                    const float u = (x + 0.5f) / bw * 2 - 1, v = (y + 0.5f) / bh * 2 - 1;
                    footprint = std::max(footprint, std::sqrt(u * u + v * v));
                }
            }
        }
    }
}

bool Clouds::Cover(const Halvex::Utils::Matrix4& worldView, const Halvex::Utils::Matrix4& projection, int width,
                   int height, float rectangle[4]) const
{
    using Halvex::Utils::Vector4t;
    // "Shaders/Clouds.cg" makes each puff a square 200 to 460 units from its
    // centre to its sides, turned, in view space. A square that small on the
    // target is sampled from a smaller mip level, whose coverage reaches
    // further out: by the levels' box filter and the linear filter, at most
    // two texels of that level along each axis. One level more than the
    // projected size asks allows for the rasteriser's rounding of the level.
    const float smallest = 200, largest = 460, corner = 1.4142136f;
    // The smallest puff's side, 2 * smallest units, spans 2 * smallest * m / w
    // of the projection's 2 units across, that is this many pixels times 1 / w.
    const float pixelsAcross =
        smallest * std::min(std::fabs(projection.m[0]) * width, std::fabs(projection.m[5]) * height);
    // Left at 1 and right at -1 make an empty rectangle that puffs can only widen. Puffs wholly
    // beyond one side clip to zero width and fail the final test.
    float left = 1, bottom = 1, right = -1, top = -1;
    bool any = false;
    for (int i = 0; i < puffs->count; ++i) {
        const float* p = puffs->vertices[size_t(i) * 4].position;
        const Vector4t<float> view = Vector4t<float>(p[0], p[1], p[2], 1) * worldView;
        const Vector4t<float> centre = view * projection;
        if (centre.w <= 1e-6f) {
            // Every corner shares the centre's depth: the whole puff is behind the eye.
            continue;
        }
        // With 256 texels, pixelsAcross 64000 and w 1000 the puff is 64 pixels wide: 4 texels per
        // pixel, so level is 2 + 1 = 3.
        const float texelsPerPixel = puffTexels * centre.w / pixelsAcross;
        const float level = texelsPerPixel <= 1 ? 0 : std::ceil(std::log2(texelsPerPixel)) + 1;
        // Two texels of this level are 2 * exp2(level) texels of the full image, each 2 /
        // puffTexels half-widths wide, hence level + 2; corner takes in the diagonal. Level 3 of
        // 256 texels gives about 0.177.
        const float spread = corner * std::exp2(level + 2) / float(puffTexels);
        const float reach = largest * std::min(corner, footprint + spread);
        // The two low bits of c pick the signs of the four corners. The offsets are added in view
        // space, before projecting.
        for (int c = 0; c < 4; ++c) {
            const float dx = c & 1 ? reach : -reach, dy = c & 2 ? reach : -reach;
            const Vector4t<float> q = Vector4t<float>(view.x + dx, view.y + dy, view.z, view.w) * projection;
            // Dividing by such a w would throw the corner anywhere, so the whole target is
            // reported instead.
            if (q.w <= 1e-6f) {
                rectangle[0] = rectangle[1] = -1;
                rectangle[2] = rectangle[3] = 1;
                return true;
            }
            const float x = q.x / q.w, y = q.y / q.w;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
        }
        any = true;
    }
    rectangle[0] = std::max(-1.0f, left), rectangle[1] = std::max(-1.0f, bottom);
    rectangle[2] = std::min(1.0f, right), rectangle[3] = std::min(1.0f, top);
    return any && rectangle[0] < rectangle[2] && rectangle[1] < rectangle[3];
}

Clouds::~Clouds()
{
    delete halfSize;
    delete puffs;
}

// Draws the puffs into the half-size target, then lays that picture over the caller's viewport.
// Sorting comes first so that an upload in this frame sends the new order.
void Clouds::Draw()
{
    Services* services = Services::Current();
    puffs->SortByDistance(services->GetCameraPosition());
    // The order is sorted every frame but uploaded only once the frame deltas add up to more than
    // 1. Subtracting 1 keeps the remainder, 1.02 leaving 0.02. accumulator is static, so all
    // Clouds objects share it.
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
    device->SetInputLayout(layout.Get());
    puffs->Draw();
    // The target has to be released before the second pass samples its texture; reading a texture
    // while rendering to it is undefined.
    halfSize->Unbind();
    device->SetViewport(x, y, width, height);

    device->SetProgram(overlay.Get());
    overlayTex->SetSampler(halfSize->GetTexture(), services->GetBlitter()->GetClampSampler());
    // A viewport smaller than the window uses only part of the target: 320 of 640 texels gives
    // 0.5. limit is the centre of the last texel used, 319.5 / 640; beyond it linear filtering
    // would mix in texels outside the picture.
    const float scale[2] = {float(w) / halfSize->GetWidth(), float(h) / halfSize->GetHeight()};
    overlayScale->SetFloat2(1, scale);
    const float limit[2] = {(w - 0.5f) / halfSize->GetWidth(), (h - 0.5f) / halfSize->GetHeight()};
    overlayLimit->SetFloat2(1, limit);
    // From below, the clouds fill the sky and leave the sea: only the
    // rectangle they can reach is laid over (nothing at all when none is in
    // view). Linear filtering spreads a half-size texel one texel further,
    // and a texel more allows for rounding.
    Halvex::Utils::Transform* transform = services->GetTransform();
    float r[4];
    if (Cover(transform->GetWorld() * transform->GetView(), transform->GetProjection(), w, h, r)) {
        // The target's w texels span 2 units, so 4 / w is two texels: 0.00625 at 640.
        const float marginX = 4.0f / w, marginY = 4.0f / h;
        const float x0 = std::max(-1.0f, r[0] - marginX), y0 = std::max(-1.0f, r[1] - marginY);
        const float x1 = std::min(1.0f, r[2] + marginX), y1 = std::min(1.0f, r[3] + marginY);
        // Turns -1..1 into 0..1 for the quad: -0.5 becomes 0.25.
        Torvu::Blitter::SetQuadPart(cover.Get(), 0.5f * x0 + 0.5f, 0.5f * y0 + 0.5f, 0.5f * x1 + 0.5f,
                                    0.5f * y1 + 0.5f);
        state->EnableBlending(BlendOperandOne, BlendOperandOneMinusSourceAlpha);
        services->GetBlitter()->DrawQuad("clouds laid over", cover.Get());
        state->DisableBlending();
    }
    state->SetDepthWrite(true);
    state->EnableDepthTest(CompareFunctionLess);
}

} // namespace Parvo
