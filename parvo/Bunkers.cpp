/*
 * Draws a sea scene in four passes, from the horizon through water and clouds to the bunkers;
 * RunCustom draws the water quad and the bunkers again with depth programs. Both use what Load
 * made without checking it, so Load must have finished. The bunkers stand still: Load places them
 * once and neither method updates the scene.
 */
#include "Bunkers.h"

#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/render/State.h"

namespace Parvo {

using Torvu::Services;

Bunkers::~Bunkers()
{
    // Still null if Load stopped early, and deleting null does nothing.
    delete clouds;
    delete water;
    delete horizon;
}

void Bunkers::Load()
{
    Halvex::Utils::Assets::Scene* s = scene.Load("Bunkers/bunkers.hsg{Bunkers}");
    depth.Load("Shaders/Depth.cg");
    // Halved, then lifted by 100: the scene's z = -200 is the water line.
    const Halvex::Utils::Matrix4 place =
        Halvex::Utils::Matrix4::Scaling(0.5f, 0.5f, 0.5f) * Halvex::Utils::Matrix4::Translation(0, 0, 100);
    // This is the only update of the scene, at time 0; Run and RunCustom draw with the transforms
    // it leaves. A point at z = -200 lands at -200 * 0.5 + 100 = 0.
    Torvu::UpdateScene(s->root.GetFirstChild(), &place, 0);
    horizon = new Horizon;
    water = new Water;
    clouds = new Clouds;
}

void Bunkers::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    Torvu::Blitter* blitter = services->GetBlitter();
    blitter->BeginPass();
    horizon->Draw();
    blitter->EndPass("sea: horizon");
    blitter->BeginPass();
    water->Draw();
    blitter->EndPass("sea: water");
    blitter->BeginPass();
    clouds->Draw();
    blitter->EndPass("sea: clouds");
    blitter->BeginPass();
    services->GetState()->EnableDepthTest(Halvex::Graphics::CompareFunctionLess);
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->Reset();
    const Halvex::Utils::Vector3t<float> eye = services->GetCameraPosition();
    shader->cameraPosition[0] = eye.x, shader->cameraPosition[1] = eye.y, shader->cameraPosition[2] = eye.z;
    shader->omniLightCount = 1;
    // The light sits at the eye, so it has to be set again each frame as the camera moves.
    shader->omniLightPositions[0][0] = eye.x, shader->omniLightPositions[0][1] = eye.y;
    shader->omniLightPositions[0][2] = eye.z;
    shader->diffuseLight = shader->ambientLight = shader->specularLight = true;
    shader->shininess = 1.0f;
    shader->Apply();
    Torvu::DrawScene(scene.Get()->root.GetFirstChild());
    blitter->EndPass("sea: bunkers");
}

void Bunkers::RunCustom(float, float, float)
{
    Services* services = Services::Current();
    services->GetBlitter()->BeginPass();
    services->GetDevice()->Clear(Halvex::Graphics::ClearColor, 0, 0, 0, 0, 1.0f, 0);
    services->GetDevice()->SetProgram(water->depth.Get());
    water->quad->Draw();
    services->GetDevice()->SetProgram(depth.Get());
    Torvu::DrawSceneGeometry(scene.Get()->root.GetFirstChild());
    services->GetBlitter()->EndPass("sea: depth");
}

} // namespace Parvo
