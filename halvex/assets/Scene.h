#pragma once

#include "Geometry.h"
#include "halvex/scenegraph/Camera.h"
#include "halvex/scenegraph/Light.h"
#include "halvex/scenegraph/Material.h"
#include "halvex/scenegraph/Node.h"
#include "halvex/scenegraph/Skin.h"
#include "halvex/utils/Map.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// A loaded HSG scene (type 9): the node tree under `root` and the tables the
// nodes refer to. Owns the nodes, skins, cameras, lights and materials; the
// meshes, textures and programs are the proxy's assets.
class Scene : public Asset, public MeshContainer {
public:
    Scene() = default;
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int GetType() override { return AssetScene; }

    bool HasMesh(const String& id) const { return meshes.Contains(id); }
    // Null when the scene has no mesh of that id.
    Geometry* GetMesh(const String& id) const;
    Geometry* FindMesh(const String& id) override { return GetMesh(id); }
    // The first node of that id, or null.
    SceneGraph::Node* GetNode(const String& id) const;

    SceneGraph::Node root;
    Map<String, SceneGraph::Skin*> skins;
    Map<String, Geometry*> meshes;
    Map<String, SceneGraph::Camera*> cameras;
    Map<String, SceneGraph::Light*> lights;
    Map<String, SceneGraph::Material*> materials;
    // Children before their parent; a repeated id is listed again.
    Map<String, SceneGraph::Node*> nodes;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
