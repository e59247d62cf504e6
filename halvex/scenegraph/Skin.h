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
    // The most bones a skin may have, everywhere from the scene file to the
    // shader. A bone takes three constant registers there (the affine rows of
    // its matrix): 64 of them leave room for the rest of the uber-shader's
    // parameters in the 256 registers of the ARB vertex profile and vs_3_0.
    static const int maxBones = 64;

    // out[i] = transpose(inverseBindMatrices[i]) * bones[i]->world, for the
    // first `capacity` bones at most; returns how many were written.
    int GetBoneMatrices(Matrix4* out, int capacity) const;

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
