#pragma once

// A small HSG scene with one of everything, for scene tests and the fuzzing
// seeds: two meshes, a skin over a two-bone chain, a camera attached through
// the "-node" fallback, a light of each type and a material with a program
// and textures.

#include "tools/hgm/HgmWriter.h"
#include "tools/hsg/HsgWriter.h"

#include <string>
#include <vector>

namespace Testing {

inline std::vector<unsigned char> TriangleHgm()
{
    Tools::HgmWriter w(101);
    w.AddFloatStream("POSITION", 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.SetIndices({0, 1, 2}, true);
    return w.Build();
}

inline Tools::HsgScene Everything(int version = 102)
{
    using namespace Tools;
    HsgScene s;
    s.version = version;
    s.meshes = {{"Box", "box mesh", TriangleHgm()}, {"Arm", "arm mesh", TriangleHgm()}};
    HsgSkin skin;
    skin.id = "ArmSkin";
    skin.meshId = "Arm";
    skin.joints = {"bone1", "bone2"};
    skin.inverseBind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    s.skins = {skin};
    s.cameras = {{"Cam", "camera", "Eye", {{"yfov", HsgConstant({45})}, {"znear", HsgConstant({0.5f})}}}};
    for (const char* type : {"ambient", "omni", "spot", "directional"}) {
        s.lights.push_back({std::string("L") + type, type, type, {{"color", HsgConstant({1, 0.5f, 0.25f})}}});
    }
    HsgMaterial m;
    m.id = "Shiny";
    m.program = "shader.cg";
    m.parameters = {{"diffuse", HsgConstant({1, 0, 0, 1})}, {"shininess", HsgConstant({20})}};
    m.textures = {{"diffuse", "wood.png"}, {"bump", "bumps.png"}, {"specular", ""}};
    s.materials = {m};

    HsgNode box{"BoxNode", "box", "", {}, {{"Box", "Shiny"}, {"Nothing", "Shiny"}, {"Box", "Unknown"}}, {}, {"Lomni"}};
    box.transformations = {{"translate", HsgLinear({{0, 0, 0, 0}, {2, 4, 0, 0}})},
                           {"rotate", HsgConstant({0, 0, 1, 90})}};
    HsgNode bone2{"B2", "bone 2", "bone2", {{"translate", HsgConstant({1, 0, 0})}}};
    HsgNode bone1{"B1", "bone 1", "bone1", {{"rotate", HsgConstant({0, 0, 1, 90})}}, {{"ArmSkin", ""}}};
    bone1.children = {bone2};
    HsgNode eye{"Eye-node", "eye", "", {{"translate", HsgConstant({0, 0, 10})}}, {}, {"Cam"}};
    s.nodes = {box, bone1, eye};
    return s;
}

} // namespace Testing
