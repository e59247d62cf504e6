#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/Matrix4.h"
#include "halvex/utils/Object.h"
#include "halvex/utils/String.h"

namespace Halvex {
namespace Utils {
namespace Assets {
class Geometry;
}
namespace SceneGraph {

class Node;

// A mesh bent by a skeleton: bones in joint order (nodes of the scene, not
// owned), the bind-shape matrix and the inverse bind matrices as the file
// stores them (column-vector order). Owned by its scene.
class Skin : public Object {
public:
    // out[i] = transpose(inverseBindMatrices[i]) * bones[i]->world, for every bone.
    void GetBoneMatrices(Matrix4* out) const;

    String id;
    String name;
    Assets::Geometry* geometry = nullptr;
    Array<Node*> bones;
    Matrix4 bindShapeMatrix;
    Array<Matrix4> inverseBindMatrices;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
