/*
 * Bends a mesh by turning every vertex about the centre by its own three angles, which chase the
 * target rotation. Load keeps a copy of the vertices at rest and their distances from the centre;
 * Run moves the angles on by one frame and writes the whole vertex buffer anew from the copy.
 * RunCustom only draws the buffer, so it shows the shape the last Run left, or the rest shape
 * before any Run.
 */
#include "VectorSlime.h"

#include "EffectMath.h"
#include "torvu/services/Services.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/utils/Exception.h"
#include "halvex/render/State.h"

#include <algorithm>
#include <cstring>

namespace Parvo {

using namespace Halvex::Graphics;

void VectorSlime::Load()
{
    Halvex::Utils::Assets::Scene* s = scene.Load("spikeball.hsg{$BufferMode=dynamic}");
    if (s->meshes.Count() == 0) {
        throw Halvex::Exception("spikeball.hsg has no mesh");
    }
    geometry = s->meshes.GetValue(0);
    // The copies here and in Run treat the stream as packed groups of three floats, 12 bytes a
    // vertex.
    RequireFloat3Stream(geometry, 0, "spikeball.hsg");
    const int n = geometry->vertexCount;
    lengths.assign(n, 0);
    rest.assign(size_t(n) * 3, 0);
    angles.assign(size_t(n) * 3, 0);
    const float* p = static_cast<const float*>(geometry->vertexBuffers[0]->Lock(LockModeReadOnly, 0, n * 12));
    std::memcpy(rest.data(), p, size_t(n) * 12);
    geometry->vertexBuffers[0]->Unlock();
    for (int i = 0; i < n; ++i) {
        lengths[i] = Vec3(rest[i * 3], rest[i * 3 + 1], rest[i * 3 + 2]).Length();
    }
    // Handed over by address: this class itself only reads amount and target, and while amount is
    // 0 the angles stand still.
    Torvu::Services::Current()->BindVariable("slimeAmount", &amount);
    Torvu::Services::Current()->BindVariable3(target, "slimeRotation");
}

void VectorSlime::Run(float time, float start, float end)
{
    Torvu::Services* services = Torvu::Services::Current();
    services->GetDevice()->Clear(7, 0, 0, 0, 0, 1.0f, 0);
    services->GetState()->SetDefaults();
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    const Vec3 eye = services->GetCameraPosition();
    shader->cameraPosition[0] = eye.x, shader->cameraPosition[1] = eye.y, shader->cameraPosition[2] = eye.z;
    shader->omniLightCount = 1;
    shader->omniLightPositions[0][0] = shader->omniLightPositions[0][1] = shader->omniLightPositions[0][2] = 500;
    shader->specularLight = true;
    shader->shininess = 500;
    shader->Apply();

    const int n = geometry->vertexCount;
    float* out = static_cast<float*>(geometry->vertexBuffers[0]->Lock(LockModeWriteOnly, 0, n * 12));
    const float step = services->GetFrameDelta() * amount;
    for (int i = 0; i < n; ++i) {
        // A long frame (a stall, a seek) would carry a vertex past its target
        // and, past twice the distance, swing it further out every frame: the
        // ball would tear apart. At most a vertex arrives.
        const float follow = std::min(step / lengths[i], 1.0f);
        float* angle = &angles[size_t(i) * 3];
        for (int k = 0; k < 3; ++k) {
            // With a frame of 0.02 and amount 100, step is 2: at distance 40 follow is 0.05, so a
            // target of 90 moves the angle from 0 to 4.5; at distance 10 it is 0.2 and the angle
            // reaches 18.
            angle[k] += (target[k] - angle[k]) * follow;
        }
        // Starting from the rest shape and not the last output keeps rounding errors from adding
        // up.
        Vec3 v(rest[i * 3], rest[i * 3 + 1], rest[i * 3 + 2]);
        v = RotateAxis(v, angle[0], Vec3(1, 0, 0));
        v = RotateAxis(v, angle[1], Vec3(0, 1, 0));
        v = RotateAxis(v, angle[2], Vec3(0, 0, 1));
        out[i * 3] = v.x, out[i * 3 + 1] = v.y, out[i * 3 + 2] = v.z;
    }
    geometry->vertexBuffers[0]->Unlock();
    geometry->Draw();
}

void VectorSlime::RunCustom(float, float, float)
{
    Torvu::Services* services = Torvu::Services::Current();
    services->GetDevice()->Clear(ClearColor, 1, 0, 0, 0, 1.0f, 0);
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    shader->cameraPosition[0] = shader->cameraPosition[1] = shader->cameraPosition[2] = 500;
    shader->outputMode = 1;
    shader->Apply();
    geometry->Draw();
}

} // namespace Parvo
