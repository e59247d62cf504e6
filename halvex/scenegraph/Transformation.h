#pragma once

#include "Animation.h"
#include "halvex/utils/Matrix4.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// One animated step of a node's transform (translate, rotate, ...), with its
// matrix cached per time. Owns its animation; owned by its node.
class Transformation : public Object {
public:
    enum Type { TypeMatrix = 0, TypeTranslate = 1, TypeRotate = 2, TypeScale = 3, TypeLookAt = 4, TypePerspective = 5 };

    // clipDepthFlag: the device's symmetric depth range (perspective steps need it).
    Transformation(Animation* animation, int type, int clipDepthFlag);
    ~Transformation() override;
    Transformation(const Transformation&) = delete;
    Transformation& operator=(const Transformation&) = delete;

    const Matrix4& GetMatrix(float time);
    // The number of animation channels a type needs; 0 for an unknown type.
    static int ChannelCount(int type);

    Animation* animation;
    int32_t type;
    int32_t clipDepthFlag;
    Matrix4 matrix;
    float cachedTime = 0;
    int32_t dirty = 1;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
