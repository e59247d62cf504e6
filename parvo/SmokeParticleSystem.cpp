/*
 * Moves 1000 particles on the CPU and shows each as two billboards, k and k + particleCount, in
 * one shared batch. Update ages and moves a particle, places its two billboards, then uploads and
 * sorts the batch for Draw. It must run before the first Draw, because the constructor sets sizes,
 * colours and mirroring but no billboard positions. Life counts down in frame time, and a particle
 * whose life falls below 0 starts again at the origin.
 */
#include "SmokeParticleSystem.h"

#include "EffectMath.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/render/State.h"

#include <algorithm>
#include <cmath>

namespace Parvo {

using Torvu::Services;

namespace {

float Clamp(float v, float low, float high) { return std::max(low, std::min(high, v)); }

} // namespace

SmokeParticleSystem::SmokeParticleSystem() : billboards(new Torvu::Billboards(2 * particleCount, 2 * particleCount))
{
    for (int i = 0; i < particleCount; ++i) {
        Torvu::Particle p;
        p.life = 6 * Random01();
        // Capped at 500, which is not yet above the limit tested in Update, so each particle
        // starts out rising: life 3 gives 300, life 5.5 gives 500.
        p.position[0] = 0, p.position[1] = 0, p.position[2] = Clamp(100 * p.life, 0, 500);
        p.velocity[0] = 10 * Random01() + 10;
        p.velocity[1] = 10 * Random01() + 10;
        p.velocity[2] = 50 * Random01() + 400;
        particles.Add(p);
    }
    for (int i = 0; i < 2 * particleCount; ++i) {
        Torvu::Billboard& b = billboards->billboards[i];
        b.size[0] = b.size[1] = 50;
        b.color[0] = b.color[1] = b.color[2] = b.color[3] = 0.1f;
        b.rotation = 0;
        // Each puff mirrored at random.
        const float sx = 2 * Random01() - 1 > 0 ? 1.0f : -1.0f;
        const float sy = 2 * Random01() - 1 > 0 ? 1.0f : -1.0f;
        b.texture[0] = sx, b.texture[1] = sy, b.texture[2] = 0, b.texture[3] = 0;
    }
    texture.Load("Particles/smoke.png");
}

SmokeParticleSystem::~SmokeParticleSystem() { delete billboards; }

void SmokeParticleSystem::Update()
{
    Services* services = Services::Current();
    const float d = services->GetFrameDelta(), t = services->GetTime();
    const double clock = services->GetClock();
    for (int k = 0; k < particleCount; ++k) {
        Torvu::Particle& q = particles[k];
        float& L = q.life;
        float* v = q.velocity;
        float* p = q.position;
        L -= d;
        if (L < 0) {
            // New lives lie between 4 and 6, so 6.1 - L stays positive and the sway below widens
            // as the particle ages.
            L = 2 * Random01() + 4;
            p[0] = p[1] = p[2] = 0;
            v[0] = 10 * Random01() + 10;
            v[1] = 10 * Random01() + 10;
            v[2] = 50 * Random01() + 400;
        }
        const float a = Clamp(1.2f - 0.052f * v[0], 0, 1);
        // Fades over the last two seconds of life: at L = 1, c is 0.5 and the opacity 0.4 * 0.5 =
        // 0.2.
        const float c = Clamp(0.5f * L, 0, 1);
        float f = 80 - 5 * L;
        if (p[2] > 500) {
            p[2] = 500 + std::sin(v[0] + L + 0.01f * t * v[0]) * v[0] * (6.1f - L);
            float length = std::hypot(p[0], p[1]);
            // On the axis there is no outward direction, and 0 / 0 would leave a NaN in the
            // position.
            if (length > 0) {
                p[0] += p[0] / length * 8 * v[0] * d;
            }
            length = std::hypot(p[0], p[1]);
            if (length > 0) {
                p[1] += p[1] / length * 8 * v[1] * d;
            }
            f = 1.3f * f;
        } else {
            p[0] = std::sin(v[0] + L + 0.2f * t * v[0]) * v[0] * (6.1f - L);
            p[1] = std::cos(0.2f * t * v[1] + L + v[1]) * v[1] * (6.1f - L);
            p[2] += (v[2] - 15 * (6.1f - L)) * d;
        }
        Torvu::Billboard& first = billboards->billboards[k];
        Torvu::Billboard& second = billboards->billboards[k + particleCount];
        first.position[0] = 0.8f * p[0] + 180, first.position[1] = 0.8f * p[1] - 8120;
        first.position[2] = 220 - 0.8f * p[2];
        // This plume lies on its side: the height p[2] runs along x, from -35 at 0 to 300 at 500.
        second.position[0] = 0.67f * p[2] - 35, second.position[1] = 0.67f * p[1] - 4800;
        second.position[2] = 0.67f * p[0] + 20;
        const float rotation = 360 * std::cos(v[2] + v[2] * float(clock) * 0.00001f);
        for (Torvu::Billboard* b : {&first, &second}) {
            b->rotation = rotation;
            b->color[0] = b->color[1] = b->color[2] = a;
            b->color[3] = 0.4f * c;
        }
        first.size[0] = first.size[1] = f * 0.8f;
        second.size[0] = second.size[1] = f * 0.67f;
    }
    billboards->UpdateVertices();
    const Halvex::Utils::Vector3t<float> eye = services->GetCameraPosition();
    // Blending without depth writes makes the drawing order visible, so the batch is sorted anew
    // for this frame's camera.
    billboards->SortByDistance(eye.x, eye.y, eye.z);
}

void SmokeParticleSystem::Draw()
{
    Services* services = Services::Current();
    Halvex::Utils::State* state = services->GetState();
    state->EnableBlending(Halvex::Graphics::BlendOperandSourceAlpha, Halvex::Graphics::BlendOperandOneMinusSourceAlpha);
    state->SetDepthWrite(false);
    services->GetSuperShader()->diffuseMap = texture.Get();
    billboards->Draw();
    state->DisableBlending();
    state->SetDepthWrite(true);
}

} // namespace Parvo
