#pragma once

// Writes scenes in the HSG format (versions 101 and 102) from plain records,
// for the scene converter, the content generators and the tests, so all of
// them go through the format the show reads.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Tools {

struct HsgChannel {
    std::string type = "none";                  // "none", "linear" or "bezier"
    float value = 0;                            // "none"
    std::vector<std::array<float, 2>> linear;   // time, value
    std::vector<std::array<float, 6>> bezier;   // time, value, four tangents
};
using HsgAnimation = std::vector<HsgChannel>;

// Channels holding constant values.
HsgAnimation HsgConstant(const std::vector<float>& values);
// One linear channel per component: keys[k] = {time, component values...}.
HsgAnimation HsgLinear(const std::vector<std::vector<float>>& keys);

struct HsgParameter {
    std::string name;
    HsgAnimation animation;
};

struct HsgMesh {
    std::string id, name;
    std::vector<unsigned char> hgm;  // one whole HGM mesh
};

struct HsgSkin {
    std::string id, name, meshId;
    std::vector<float> bindShape = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::string> joints;  // SIDs
    std::vector<float> inverseBind;   // 16 per joint, column-vector order
};

struct HsgCamera {
    std::string id, name, nodeId;
    std::vector<HsgParameter> parameters;
};

struct HsgLight {
    std::string id, name, type = "omni";
    std::vector<HsgParameter> parameters;
};

struct HsgMaterial {
    std::string id, name, program;
    std::vector<HsgParameter> parameters;
    std::vector<std::pair<std::string, std::string>> textures;  // parameter, descriptor
};

struct HsgTransformation {
    std::string type;  // "matrix", "translate", "rotate", "scale", "lookat", "perspective"
    HsgAnimation animation;
};

struct HsgNode {
    std::string id, name, sid;
    std::vector<HsgTransformation> transformations;
    std::vector<std::pair<std::string, std::string>> batches;  // mesh or skin id, material id
    std::vector<std::string> cameras, lights;
    std::vector<HsgNode> children;
};

struct HsgScene {
    int version = 102;
    std::vector<HsgMesh> meshes;
    std::vector<HsgSkin> skins;
    std::vector<HsgCamera> cameras;
    std::vector<HsgLight> lights;
    std::vector<HsgMaterial> materials;
    std::vector<HsgNode> nodes;
};

std::vector<unsigned char> WriteHsg(const HsgScene& scene);

} // namespace Tools
