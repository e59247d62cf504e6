/*
 * Turns an HsgScene into one byte vector by walking it in a fixed order: version text, meshes,
 * skins, cameras, lights, materials, then the node tree. Lists go out as a count followed by their
 * items, with no section tags, so the order of the Put calls is itself the file layout. WriteHsg
 * drives the walk, PutNode recurses, and both parameters and transformations end in PutAnimation.
 * HsgConstant and HsgLinear take no part in the writing: callers build channels with them
 * beforehand.
 */
#include "HsgWriter.h"

#include "tools/hgm/Bytes.h"

namespace Tools {

namespace {

using Bytes = std::vector<unsigned char>;

// The type text tells a reader what follows it: a key count and keys for "linear" and "bezier", or
// a single float without a count for any other text.
void PutAnimation(Bytes& out, const HsgAnimation& animation)
{
    PutInt(out, int32_t(animation.size()));
    for (const HsgChannel& c : animation) {
        PutText(out, c.type);
        if (c.type == "linear") {
            PutInt(out, int32_t(c.linear.size()));
            for (const auto& key : c.linear) {
                for (float f : key) {
                    PutFloat(out, f);
                }
            }
        } else if (c.type == "bezier") {
            PutInt(out, int32_t(c.bezier.size()));
            for (const auto& key : c.bezier) {
                for (float f : key) {
                    PutFloat(out, f);
                }
            }
        } else {
            PutFloat(out, c.value);
        }
    }
}

void PutParameters(Bytes& out, const std::vector<HsgParameter>& parameters)
{
    PutInt(out, int32_t(parameters.size()));
    for (const HsgParameter& p : parameters) {
        PutText(out, p.name);
        PutAnimation(out, p.animation);
    }
}

// Writes a node before its children, depth first. The version is passed down because it decides
// whether a sid is present, and nothing in the node's own bytes says so.
void PutNode(Bytes& out, const HsgNode& node, int version)
{
    PutText(out, node.id);
    PutText(out, node.name);
    if (version == 102) {
        PutText(out, node.sid);
    }
    PutInt(out, int32_t(node.transformations.size()));
    for (const HsgTransformation& t : node.transformations) {
        PutText(out, t.type);
        PutAnimation(out, t.animation);
    }
    PutInt(out, int32_t(node.batches.size()));
    for (const auto& b : node.batches) {
        PutText(out, b.first);
        PutText(out, b.second);
    }
    PutInt(out, int32_t(node.cameras.size()));
    for (const std::string& c : node.cameras) {
        PutText(out, c);
    }
    PutInt(out, int32_t(node.lights.size()));
    for (const std::string& l : node.lights) {
        PutText(out, l);
    }
    PutInt(out, int32_t(node.children.size()));
    for (const HsgNode& child : node.children) {
        PutNode(out, child, version);
    }
}

} // namespace

HsgAnimation HsgConstant(const std::vector<float>& values)
{
    HsgAnimation animation;
    for (float v : values) {
        HsgChannel c;
        c.value = v;
        animation.push_back(c);
    }
    return animation;
}

// Turns rows of keys into one track per component: {{0, 1, 2}, {5, 3, 4}} gives two channels, the
// first with (0, 1), (5, 3) and the second with (0, 2), (5, 4). No keys give no channels.
HsgAnimation HsgLinear(const std::vector<std::vector<float>>& keys)
{
    HsgAnimation animation;
    if (keys.empty()) {
        return animation;
    }
    // The first key sets the channel count, so it must hold at least a time and later keys must be
    // no shorter.
    animation.resize(keys[0].size() - 1);
    for (size_t c = 0; c < animation.size(); ++c) {
        animation[c].type = "linear";
        for (const auto& key : keys) {
            animation[c].linear.push_back({key[0], key[c + 1]});
        }
    }
    return animation;
}

std::vector<unsigned char> WriteHsg(const HsgScene& scene)
{
    Bytes out;
    // The version must be 101 or 102: this text and the sid test in PutNode each read it for
    // themselves and have to agree.
    const std::string magic = scene.version == 101 ? "HSG101" : "HSG102";
    out.insert(out.end(), magic.begin(), magic.end());
    PutInt(out, int32_t(scene.meshes.size()));
    for (const HsgMesh& m : scene.meshes) {
        PutText(out, m.id);
        PutText(out, m.name);
        // No byte count goes before the mesh, so its end follows only from the HGM data itself.
        out.insert(out.end(), m.hgm.begin(), m.hgm.end());
    }
    PutInt(out, int32_t(scene.skins.size()));
    for (const HsgSkin& s : scene.skins) {
        PutText(out, s.id);
        PutText(out, s.name);
        PutText(out, s.meshId);
        PutInt(out, int32_t(s.bindShape.size()));
        for (float f : s.bindShape) {
            PutFloat(out, f);
        }
        PutInt(out, int32_t(s.joints.size()));
        for (const std::string& j : s.joints) {
            PutText(out, j);
        }
        PutInt(out, int32_t(s.inverseBind.size()));
        for (float f : s.inverseBind) {
            PutFloat(out, f);
        }
    }
    PutInt(out, int32_t(scene.cameras.size()));
    for (const HsgCamera& c : scene.cameras) {
        PutText(out, c.id);
        PutText(out, c.name);
        PutText(out, c.nodeId);
        PutParameters(out, c.parameters);
    }
    PutInt(out, int32_t(scene.lights.size()));
    for (const HsgLight& l : scene.lights) {
        PutText(out, l.id);
        PutText(out, l.name);
        PutText(out, l.type);
        PutParameters(out, l.parameters);
    }
    PutInt(out, int32_t(scene.materials.size()));
    for (const HsgMaterial& m : scene.materials) {
        PutText(out, m.id);
        PutText(out, m.name);
        PutText(out, m.program);
        PutParameters(out, m.parameters);
        PutInt(out, int32_t(m.textures.size()));
        for (const auto& t : m.textures) {
            PutText(out, t.first);
            PutText(out, t.second);
        }
    }
    PutInt(out, int32_t(scene.nodes.size()));
    for (const HsgNode& n : scene.nodes) {
        PutNode(out, n, scene.version);
    }
    return out;
}

} // namespace Tools
