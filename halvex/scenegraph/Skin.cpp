/*
 * Builds skinning matrices from the bones' world matrices, so the nodes must be updated first.
 */
#include "Skin.h"

#include "Node.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

int Skin::GetBoneMatrices(Matrix4* out, int capacity) const
{
    // The smallest of the three counts keeps every index in range.
    int count = bones.Count() < capacity ? bones.Count() : capacity;
    count = count < inverseBindMatrices.Count() ? count : inverseBindMatrices.Count();
    for (int i = 0; i < count; ++i) {
        Matrix4 inverseBind = inverseBindMatrices[i];
        // Transposes a copy, leaving the stored matrix unchanged.
        inverseBind.Transpose();
        out[i] = inverseBind * bones[i]->world;
    }
    return count;
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
