/*
 * Load lays out the cubes and their bolts from seeded random draws; Run moves, draws and toggles
 * them, then draws the tunnel and the lightning. Nodes, toggle times and bolts are tied together
 * by index alone: cube i has entry i of the first two and boltsPerCube bolts in a row from i *
 * boltsPerCube. Load must have finished before Run.
 */
#include "CubeTree.h"

#include "LightningCore.h"
#include "LightningFractal.h"
#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/render/State.h"

#include <cmath>
#include <cstdlib>

namespace Parvo {

using Halvex::Utils::Matrix4;
using Torvu::Services;

CubeTree::~CubeTree()
{
    for (int i = 0; i < bolts.Count(); ++i) {
        delete bolts[i];
    }
    for (int i = 0; i < nodes.Count(); ++i) {
        delete nodes[i];
    }
    delete lightning;
}

void CubeTree::Load()
{
    // The layout depends on the order of the random draws that follow, so adding, dropping or
    // moving one changes it.
    Torvu::SeedRandom(313373);
    lightning = new Lightning(160, 20);
    const double clock = Services::Current()->GetClock();
    for (int i = 0; i < cubeCount; ++i) {
        const Vec3 a = Torvu::RandomVector();
        const Vec3 b = Torvu::RandomVector();
        CubeNode* n = new CubeNode{{300 * b.x, 300 * b.y, 400.0f * i}, {30 * a.x, 100 * a.y, 60 * a.z}};
        nodes.Add(n);
        toggleTimes.Add(float(clock + 5 * Random01()));
    }
    for (int s = 0; s < cubeCount; ++s) {
        Torvu::Random();  // drawn, not used: every bolt starts switched off
        // The partner is one or two places along the chain and always a valid index: cube 16
        // reaches at most 18, while cubes from 17 up look back, so 19 takes 18 or 17.
        const int p = s <= 16 ? s + 1 + (Torvu::Random() & 1) : s - 1 - (Torvu::Random() & 1);
        const Vec3 from(nodes[s]->position[0], nodes[s]->position[1], nodes[s]->position[2]);
        const Vec3 to(nodes[p]->position[0], nodes[p]->position[1], nodes[p]->position[2]);
        for (int k = 0; k < boltsPerCube; ++k) {
            LightningNode* bolt = k < 7 ? static_cast<LightningNode*>(new LightningFractal(lightning->GetStream(), 3, 3))
                                        : new LightningCore(lightning->GetStream());
            bolt->enabled = false;
            bolt->SetEndpoints(from, to);
            bolt->Jitter(500);
            bolts.Add(bolt);
            lightning->Add(bolt);
        }
    }
    tunnel.Load("Cube/tunell.hsg{Cube}");
    cube.Load("Cube/cube.hsg{Cube}");
}

void CubeTree::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    const float t = services->GetTime();
    shader->Reset();
    const Vec3 target = services->GetCameraTarget();
    shader->cameraPosition[0] = target.x, shader->cameraPosition[1] = target.y, shader->cameraPosition[2] = target.z;
    shader->omniLightCount = 1;
    shader->omniLightPositions[0][0] = 0, shader->omniLightPositions[0][1] = 0, shader->omniLightPositions[0][2] = target.z;
    shader->dirLightCount = 0;
    shader->displacementMapInAlpha = true;
    shader->specularLight = true;
    shader->shininess = 50;

    Halvex::Utils::SceneGraph::Node* cubeTop = cube.Get()->root.GetFirstChild();
    const double clock = services->GetClock();
    Torvu::Blitter* blitter = services->GetBlitter();
    blitter->BeginPass();
    for (int i = 0; i < cubeCount; ++i) {
        const CubeNode* n = nodes[i];
        const float x = n->position[0], y = n->position[1], z = n->position[2];
        // The first bolt speaks for all eight, as the toggle below flips them together.
        const bool on = lightning->operator[](i * boltsPerCube)->enabled;
        // The cube's resting z serves as the phase, so the cubes need not bob in step. The bolts
        // keep the ends set in Load and do not follow this motion.
        const float zz = z + 40 * std::sin(3 * t + z);
        const float xx = on ? x + 5 * std::sin(60 * t + z) : x;
        const float yy = on ? y + 5 * std::sin(80.3f * t + z) : y;
        // The spin comes before the move, so the cube turns about its own origin instead of
        // swinging round the tunnel's.
        const Matrix4 world = Matrix4::Rotation(n->speeds[2] * t, 0, 0, 1) * Matrix4::Rotation(n->speeds[1] * t, 0, 1, 0) *
                              Matrix4::Rotation(n->speeds[0] * t, 1, 0, 0) * Matrix4::Translation(xx, yy, zz);
        // One scene is reused for every cube, so each update has to be followed by its draw before
        // the next one overwrites it.
        Torvu::UpdateScene(cubeTop, &world, 0);
        Torvu::DrawScene(cubeTop);

        // With r = 0.5 a lit cube goes dark for 1.5 seconds and a dark one lights up for 0.5.
        if (clock > toggleTimes[i]) {
            const float r = Random01();
            // Bolts that go off stay off for up to 3 seconds; on, for up to one.
            toggleTimes[i] = float(clock + (on ? 3 * r : r));
            for (int k = 0; k < boltsPerCube; ++k) {
                lightning->operator[](i * boltsPerCube + k)->enabled = !on;
            }
        }
    }

    blitter->EndPass("cube tunnel: cubes");
    blitter->BeginPass();
    shader->specularLight = false;
    shader->diffuseColor[0] = shader->diffuseColor[1] = shader->diffuseColor[2] = shader->diffuseColor[3] = 0.3f;
    // Culling is off for the tunnel alone and goes back to back faces before the lightning is
    // drawn.
    services->GetState()->SetCullFace(Halvex::Graphics::CullFaceNone);
    const Matrix4 away = Matrix4::Translation(-238, 0, 0);
    Halvex::Utils::SceneGraph::Node* tunnelTop = tunnel.Get()->root.GetFirstChild();
    Torvu::UpdateScene(tunnelTop, &away, std::fmod(time, 3.3333333f));
    Torvu::DrawScene(tunnelTop);
    services->GetState()->SetCullFace(Halvex::Graphics::CullFaceBack);
    blitter->EndPass("cube tunnel: tunnel");
    blitter->BeginPass();
    lightning->DrawSideways(150, 0.3f);
    blitter->EndPass("cube tunnel: lightning");
}

} // namespace Parvo
