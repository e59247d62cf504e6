#include "Skin.h"

#include "Node.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

void Skin::GetBoneMatrices(Matrix4* out) const
{
    for (int i = 0; i < bones.Count(); ++i) {
        Matrix4 inverseBind = inverseBindMatrices[i];
        inverseBind.Transpose();
        out[i] = inverseBind * bones[i]->world;
    }
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
