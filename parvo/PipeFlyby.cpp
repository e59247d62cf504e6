/*
 * Draws the pipes and then the smoke into an offscreen buffer, and shows that buffer with one quad
 * through the heat haze program. Load sets up the scene, smoke, buffer and program parameters that
 * Run uses without checking, so it must come first. The buffer keeps the window size it had at
 * load, and a frame may fill only its corner; the scale and limit parameters tell the haze program
 * which part holds the picture.
 */
#include "PipeFlyby.h"

#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"

#include <algorithm>

namespace Parvo {

using Torvu::Services;

// Both pointers are owned here; they start null, so a layer that was never loaded can be destroyed
// too.
PipeFlyby::~PipeFlyby()
{
    delete target;
    delete smoke;
}

void PipeFlyby::Load()
{
    Halvex::Utils::Assets::Scene* s = scene.Load("Pipes/pipes.hsg{Rectifier}");
    const Halvex::Utils::Matrix4 identity;
    // Run never updates the nodes again, so the pipes keep the pose set here.
    Torvu::UpdateScene(s->root.GetFirstChild(), &identity, 0);
    smoke = new SmokeParticleSystem;
    Halvex::Graphics::Program* p = haze.Load("Shaders/HeatHaze.cg");
    tex = p->GetParameter("Tex");
    cameraPosition = p->GetParameter("CameraPosition");
    timeParameter = p->GetParameter("Time");
    pixelStep = p->GetParameter("PixelStep");
    scale = p->GetParameter("Scale");
    limit = p->GetParameter("Limit");
    const Halvex::Utils::Vector2t<int> size = Services::Current()->GetWindowViewportSize();
    target = new Torvu::Framebuffer(true, size.x, size.y);
}

void PipeFlyby::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    Torvu::Blitter* blitter = services->GetBlitter();
    Halvex::Graphics::Device* device = services->GetDevice();
    // The plant is drawn at the size of the target it is shown in, in the
    // corner of the window-sized buffer: inside a filter that works at a
    // lower resolution, drawing every window pixel would be wasted.
    int x, y, width, height;
    device->GetViewport(&x, &y, &width, &height);
    // At least 1 keeps the limit further down positive, and at most the buffer's size keeps the
    // picture inside it.
    const int w = std::max(1, std::min(width, target->GetWidth()));
    const int h = std::max(1, std::min(height, target->GetHeight()));
    blitter->BeginPass();
    target->Bind();
    device->SetViewport(0, 0, w, h);
    device->Clear(7, 0, 0, 0, 0, 1.0f, 0);
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    shader->diffuseColor[0] = shader->diffuseColor[1] = shader->diffuseColor[2] = 0.5f;
    shader->diffuseColor[3] = 0.1f;
    shader->specularLight = false;
    const Halvex::Utils::Vector3t<float> eye = services->GetCameraPosition(), at = services->GetCameraTarget();
    shader->cameraPosition[0] = eye.x, shader->cameraPosition[1] = eye.y, shader->cameraPosition[2] = eye.z;
    shader->omniLightCount = 1;
    shader->omniLightPositions[0][0] = at.x, shader->omniLightPositions[0][1] = at.y, shader->omniLightPositions[0][2] = at.z;
    shader->dirLightCount = 0;
    shader->shininess = 8;
    shader->Apply();
    Torvu::DrawScene(scene.Get()->root.GetFirstChild());
    blitter->EndPass("pipes: scene");
    // The smoke is blended over what the buffer already holds, so the pipes must be drawn first.
    blitter->BeginPass();
    smoke->Update();
    smoke->Draw();
    blitter->EndPass("pipes: smoke");
    target->Unbind();

    services->GetDevice()->SetProgram(haze.Get());
    tex->SetSampler(target->GetTexture(), services->GetBlitter()->GetWrapSampler());
    const float position[3] = {eye.x, eye.y, eye.z};
    cameraPosition->SetFloat3(1, position);
    timeParameter->SetFloat(1, &time);
    // The shimmer keeps its size on screen whatever size the plant is drawn at.
    const float step[2] = {4.0f / target->GetWidth(), 4.0f / target->GetHeight()};
    pixelStep->SetFloat2(1, step);
    const float part[2] = {float(w) / target->GetWidth(), float(h) / target->GetHeight()};
    scale->SetFloat2(1, part);
    // Centre of the last drawn pixel: 640 of 1280 gives 639.5 / 1280 = 0.4996. A filtered lookup
    // beyond it would mix in pixels from outside the picture.
    const float last[2] = {(w - 0.5f) / target->GetWidth(), (h - 0.5f) / target->GetHeight()};
    limit->SetFloat2(1, last);
    blitter->DrawQuad("pipes: heat haze");
}

} // namespace Parvo
