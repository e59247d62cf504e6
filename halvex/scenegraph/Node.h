#pragma once

#include "Transformation.h"
#include "halvex/utils/String.h"
#include "halvex/utils/Tree.h"

namespace Halvex {
namespace Utils {
namespace Assets {
class Geometry;
}
namespace SceneGraph {

class Skin;
class Material;
class Light;
class Camera;

// What a node draws: a mesh (or a skin's mesh) with a material (may be null).
struct Batch {
    Assets::Geometry* geometry = nullptr;
    Skin* skin = nullptr;
    Material* material = nullptr;
    bool operator==(const Batch& o) const
    {
        return geometry == o.geometry && skin == o.skin && material == o.material;
    }
};

// A node of a scene's tree: its animated transformations (owned) and what it
// draws, lights and views (the scene's tables own those). `world` is the
// node's place after the last Update.
class Node : public Tree<Node> {
public:
    explicit Node(Node* parent = nullptr) : Tree<Node>(parent) {}
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // local = the transformations' product (the last acts first); world = local * parentWorld.
    const Matrix4& Update(float time, const Matrix4& parentWorld);
    Vector3t<float> GetWorldPosition() const { return Vector3t<float>(world.m[12], world.m[13], world.m[14]); }

    String name;
    String id;
    String sid;
    Matrix4 local;
    Matrix4 world;
    Array<Transformation*> transformations;
    Array<Batch> batches;
    Array<Light*> lights;
    Array<Camera*> cameras;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
