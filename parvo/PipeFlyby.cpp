#include "PipeFlyby.h"

#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "torvu/Blitter.h"
#include "torvu/LayerUtils.h"

namespace Parvo {

using Torvu::Services;

PipeFlyby::~PipeFlyby()
{
    delete target;
    delete smoke;
}

void PipeFlyby::Load()
{
    Halvex::Utils::Assets::Scene* s = scene.Load("Pipes/pipes.hsg{Rectifier}");
    const Halvex::Utils::Matrix4 identity;
    Torvu::UpdateScene(s->root.GetFirstChild(), &identity, 0);
    smoke = new SmokeParticleSystem;
    Halvex::Graphics::Program* p = haze.Load("Shaders/HeatHaze.cg");
    tex = p->GetParameter("Tex");
    cameraPosition = p->GetParameter("CameraPosition");
    timeParameter = p->GetParameter("Time");
    pixelStep = p->GetParameter("PixelStep");
    const Halvex::Utils::Vector2t<int> size = Services::Current()->GetWindowViewportSize();
    target = new Torvu::Framebuffer(true, size.x, size.y);
}

void PipeFlyby::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    target->Bind();
    services->GetDevice()->Clear(7, 0, 0, 0, 0, 1.0f, 0);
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
    smoke->Update();
    smoke->Draw();
    target->Unbind();

    services->GetDevice()->SetProgram(haze.Get());
    tex->SetSampler(target->GetTexture(), services->GetBlitter()->GetWrapSampler());
    const float position[3] = {eye.x, eye.y, eye.z};
    cameraPosition->SetFloat3(1, position);
    timeParameter->SetFloat(1, &time);
    const float step[2] = {4.0f / target->GetWidth(), 4.0f / target->GetHeight()};
    pixelStep->SetFloat2(1, step);
    services->GetBlitter()->DrawQuad();
}

} // namespace Parvo
