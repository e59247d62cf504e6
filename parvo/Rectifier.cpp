/*
 * Draws the animated mercury scene lit by one lamp, then the bell's mesh over it with reflection
 * and a transparency map. A separate depth pass, RunCustom, draws the mercury alone with its own
 * program. Both passes pose the same scene nodes, so each calls UpdateScene before it draws. Load
 * must have run first, as neither checks the assets or the farZ parameter.
 */
#include "Rectifier.h"

#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/utils/Exception.h"
#include "halvex/render/State.h"

#include <cmath>

namespace Parvo {

using Torvu::Services;

void Rectifier::Load()
{
    mercury.Load("Rectifier/mercury.hsg{Rectifier}");
    Halvex::Utils::Assets::Scene* b = bell.Load("Rectifier/bs.hsg");
    // Run takes mesh 0 without looking, so a file with no meshes is refused here, at load.
    if (b->meshes.Count() == 0) {
        throw Halvex::Exception("Rectifier/bs.hsg has no mesh");
    }
    environment.Load("Rectifier/envmap.jpg");
    transparency.Load("Rectifier/svart.png");
    farZ = depth.Load("Shaders/Depth.cg")->GetParameter("FarZ");
    const Halvex::Utils::Matrix4 identity;
    Torvu::UpdateScene(b->root.GetFirstChild(), &identity, 0);
}

void Rectifier::Run(float x, float start, float end)
{
    Services* services = Services::Current();
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    const Halvex::Utils::Vector3t<float> eye = services->GetCameraPosition();
    shader->cameraPosition[0] = eye.x, shader->cameraPosition[1] = eye.y, shader->cameraPosition[2] = eye.z;
    shader->specularLight = false;
    shader->ambientLight = shader->diffuseLight = true;
    shader->shininess = 10;
    shader->displacementMapInAlpha = true;
    shader->dirLightCount = 0;
    shader->dirLightDirections[0][0] = 0, shader->dirLightDirections[0][1] = 0, shader->dirLightDirections[0][2] = -1;
    shader->omniLightCount = 1;
    shader->omniLightPositions[0][0] = 400, shader->omniLightPositions[0][1] = 30, shader->omniLightPositions[0][2] = 1500;
    services->GetState()->SetCullFace(Halvex::Graphics::CullFaceNone);

    const Halvex::Utils::Matrix4 identity;
    Halvex::Utils::SceneGraph::Node* top = mercury.Get()->root.GetFirstChild();
    Torvu::Blitter* blitter = services->GetBlitter();
    blitter->BeginPass();
    // Twice the time, wrapped at 3.3333, repeats the animation every 1.6667 of x: x = 2 gives 4 -
    // 3.3333 = 0.6667.
    Torvu::UpdateScene(top, &identity, std::fmod(2 * x, 3.3333333f));
    Torvu::DrawScene(top);
    blitter->EndPass("rectifier: mercury");
    blitter->BeginPass();

    shader->diffuseMap = environment.Get();
    shader->transparencyMap = transparency.Get();
    shader->environmentMapping = true;
    // There is no Reset between the passes, so the lighting switched on for the mercury has to be
    // switched off for the glass, while the camera position set above still holds.
    shader->ambientLight = shader->diffuseLight = shader->specularLight = false;
    shader->Apply();
    bell.Get()->meshes.GetValue(0)->Draw();
    blitter->EndPass("rectifier: glass");
}

void Rectifier::RunCustom(float, float, float)
{
    Services* services = Services::Current();
    services->GetBlitter()->BeginPass();
    services->GetDevice()->SetProgram(depth.Get());
    const float far = 3000;
    farZ->SetFloat(1, &far);
    const Halvex::Utils::Matrix4 identity;
    Halvex::Utils::SceneGraph::Node* top = mercury.Get()->root.GetFirstChild();
    // The pose set here stays in the shared nodes until Run sets its own.
    Torvu::UpdateScene(top, &identity, 0);
    Torvu::DrawSceneGeometry(top);
    services->GetBlitter()->EndPass("rectifier: depth");
}

} // namespace Parvo
