/*
 * Each frame the sphere is rebuilt on the CPU from a rest copy, pushed along its rest normals by
 * sines weighted with spectrum bands, given fresh normals and drawn with an animated scene and
 * sixteen bolts. Load must finish first: it checks the mesh and the four arm nodes, which Run then
 * uses unchecked. As Run starts from the rest copy each time, the displacement never adds up from
 * frame to frame.
 */
#include "BassMesh.h"

#include "LightningFractal.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <cmath>
#include <cstring>

namespace Parvo {

using namespace Halvex::Graphics;
using Torvu::Services;

BassMesh::~BassMesh()
{
    // These pointers are also listed in lightning, whose stream the bolts were made on, so they go
    // before it.
    for (int i = 0; i < bolts.Count(); ++i) {
        delete bolts[i];
    }
    delete lightning;
}

void BassMesh::Load()
{
    Halvex::Utils::Assets::Scene* machine = science.Load("Bass/science.hsg{Bass}");
    Halvex::Utils::Assets::Scene* ball = sphere.Load("Bass/sphere.hsg{$BufferMode=dynamic}");
    if (ball->meshes.Count() == 0) {
        throw Halvex::Exception("Bass/sphere.hsg has no mesh");
    }
    geometry = ball->meshes.GetValue(0);
    const char* const names[4] = {"Object27-node", "Object35-node", "Object31-node", "Object20-node"};
    for (int k = 0; k < 4; ++k) {
        arms[k] = machine->GetNode(names[k]);
        if (!arms[k]) {
            throw Halvex::Utils::UtilsException(Halvex::Utils::String("Bass/science.hsg has no node ") + names[k]);
        }
    }
    // Load and Run lock both streams, and the indices are read as uint16_t below, so any other
    // layout is turned away here.
    if (geometry->vertexBuffers.Count() < 2 || geometry->indexBuffer->GetIndexType() != IndexType16) {
        throw Halvex::Exception("Bass/sphere.hsg: the sphere needs positions, normals and 16-bit indices");
    }
    RequireFloat3Stream(geometry, 0, "Bass/sphere.hsg");
    RequireFloat3Stream(geometry, 1, "Bass/sphere.hsg");
    const int n = geometry->vertexCount;
    restPositions.resize(size_t(n) * 3);
    restNormals.resize(size_t(n) * 3);
    positions.resize(size_t(n) * 3);
    indices.resize(geometry->indexCount);
    const void* p = geometry->vertexBuffers[0]->Lock(LockModeReadOnly, 0, n * 12);
    std::memcpy(restPositions.data(), p, size_t(n) * 12);
    // Read and written: the normals are recomputed into the same stream.
    float* normals = static_cast<float*>(geometry->vertexBuffers[1]->Lock(LockModeReadWrite, 0, n * 12));
    // The normals must be saved before RecomputeNormals overwrites the stream: Run pushes vertices
    // along these saved ones, not the recomputed ones.
    std::memcpy(restNormals.data(), normals, size_t(n) * 12);
    const uint16_t* i16 = static_cast<const uint16_t*>(geometry->indexBuffer->Lock(LockModeReadOnly, 0, geometry->indexCount * 2));
    for (int i = 0; i < geometry->indexCount; ++i) {
        indices[i] = i16[i];
    }
    geometry->indexBuffer->Unlock();
    RecomputeNormals(normals, restPositions.data(), indices.data(), geometry->indexCount, n);
    geometry->vertexBuffers[1]->Unlock();
    geometry->vertexBuffers[0]->Unlock();
    chrome.Load("Bass/chrome.jpg");
    lightning = new Lightning(16, 4);
    for (int i = 0; i < 16; ++i) {
        LightningNode* bolt = new LightningFractal(lightning->GetStream(), 3, 3);
        bolt->SetEndpoints(Vec3(0, 0, 0), Vec3(0, 0, 0));
        bolt->Jitter(500);
        bolts.Add(bolt);
        lightning->Add(bolt);
    }
}

void BassMesh::Run(float x, float start, float end)
{
    Services* services = Services::Current();
    const int n = geometry->vertexCount;
    float* out = static_cast<float*>(geometry->vertexBuffers[0]->Lock(LockModeReadWrite, 0, n * 12));
    float* normals = static_cast<float*>(geometry->vertexBuffers[1]->Lock(LockModeWriteOnly, 0, n * 12));
    const float c = std::sin(1.2f * x + 1), d = std::sin(1.3f * x);
    float a[12];
    // Only odd entries are filled, and only those are read below. Band 9 reading 9 gives (1 + 0.1)
    // * 6 = 6.6; a silent band still gives 0.6, so the sphere keeps rippling without music.
    a[1] = (2 * std::sqrt(services->GetSpectrumBand(1)) + 0.1f) * 6;
    for (int j = 3; j <= 11; j += 2) {
        a[j] = (std::sqrt(services->GetSpectrumBand(j) / j) + 0.1f) * 6;
    }
    for (int i = 0; i < n; ++i) {
        const float* p = &restPositions[size_t(i) * 3];
        const float* nn = &restNormals[size_t(i) * 3];
        const float v = 3 * std::sin(x + nn[2] * (4 * d + 5)) + std::sin(x + 9 * nn[0]) +
                        std::cos(x + nn[1] * (4 * c + 5)) + 0.2f;
        float sum = 0;
        // Six terms, each at most a[j] either way: in silence the sum stays within 3.6, so s lies
        // between -2.9 and 4.3 and vertices can also sink inwards.
        for (int j = 1; j <= 11; j += 2) {
            sum += std::sin(v + std::cos(x * j + v)) * a[j];
        }
        const float s = sum + 0.7f;
        float* q = &positions[size_t(i) * 3];
        // The push is strongest in x: for s = 5, a unit normal along x moves the vertex by 5,
        // along y by 3, along z by 1.
        q[0] = p[0] + nn[0] * s;
        q[1] = p[1] + nn[1] * s * 0.6f;
        q[2] = p[2] + nn[2] * s * 0.2f;
    }
    std::memcpy(out, positions.data(), size_t(n) * 12);
    RecomputeNormals(normals, positions.data(), indices.data(), geometry->indexCount, n);
    geometry->vertexBuffers[1]->Unlock();
    geometry->vertexBuffers[0]->Unlock();

    // Arm k drives bolts k * 4 to k * 4 + 3, so arm 2 has 8 to 11; Load has to add all sixteen.
    for (int k = 0; k < 4; ++k) {
        const Vec3 q = arms[k]->world.TransformPoint(Vec3(5, 5, 15));
        for (int b = 0; b < 4; ++b) {
            lightning->operator[](k * 4 + b)->SetEndpointsOnly(q, Vec3(0, 0, 0));
        }
    }
    const Halvex::Utils::Matrix4 identity;
    Halvex::Utils::SceneGraph::Node* machine = science.Get()->root.GetFirstChild();
    // The scene time wraps at 3.3333333: x = 20 gives 5, which becomes about 1.67.
    Torvu::UpdateScene(machine, &identity, std::fmod(x * 0.25f, 3.3333333f));

    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    shader->outputMode = 0;
    const Vec3 eye = services->GetCameraPosition(), target = services->GetCameraTarget();
    shader->cameraPosition[0] = eye.x, shader->cameraPosition[1] = eye.y, shader->cameraPosition[2] = eye.z;
    shader->dirLightCount = 0;
    shader->omniLightCount = 1;
    shader->omniLightPositions[0][0] = target.x, shader->omniLightPositions[0][1] = target.y;
    shader->omniLightPositions[0][2] = target.z;
    shader->specularLight = shader->ambientLight = shader->diffuseLight = true;
    shader->shininess = 50;
    shader->Apply();
    Torvu::DrawScene(machine);

    // There is no Reset here, so the light and shininess set above stay; the new maps need another
    // Apply before the draw.
    shader->diffuseMap = chrome.Get();
    shader->transparencyMap = nullptr;
    shader->Apply();
    geometry->Draw();
    lightning->DrawUpright(45, 0.05f);
}

} // namespace Parvo
