/*
 * Combines a node's steps into its matrices; a parent must be updated before its children.
 */
#include "Node.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

Node::~Node()
{
    for (int i = 0; i < transformations.Count(); ++i) {
        transformations[i]->Release();
    }
}

const Matrix4& Node::Update(float time, const Matrix4& parentWorld)
{
    local = Matrix4();
    for (int i = 0; i < transformations.Count(); ++i) {
        // Steps A, B, C give C * B * A, starting from the identity.
        local = transformations[i]->GetMatrix(time) * local;
    }
    world = local * parentWorld;
    return world;
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
