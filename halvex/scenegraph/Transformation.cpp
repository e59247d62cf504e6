/*
 * Turns a step's animation channels into a matrix for a given time. GetMatrix evaluates the
 * channels into a zeroed array, builds the matrix according to the type and caches it with its
 * time. The returned reference is to that cache, so a later call for another time changes what it
 * shows.
 */
#include "Transformation.h"

#include "halvex/utils/Exception.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

Transformation::Transformation(Animation* animation, int type, int clipDepthFlag)
    : animation(animation), type(type), clipDepthFlag(clipDepthFlag)
{
}

Transformation::~Transformation()
{
    if (animation) {
        animation->Release();
    }
}

int Transformation::ChannelCount(int type)
{
    // Indexed by Type: a look-at, 4, reads three vectors and so needs 9 channels.
    static const int counts[6] = {16, 3, 4, 3, 9, 4};
    return type >= 0 && type < 6 ? counts[type] : 0;
}

const Matrix4& Transformation::GetMatrix(float time)
{
    // Whoever changes the animation or type must set dirty, or the same time keeps returning the
    // old matrix.
    if (!dirty && time == cachedTime) {
        return matrix;
    }
    // A file may give fewer channels than the type reads: the rest are 0.
    // More than sixteen is refused when a scene is loaded.
    float k[16] = {};
    const int n = animation ? animation->GetChannelCount() : 0;
    // Checked before Evaluate, which would otherwise write past the end of k.
    if (n > 16) {
        throw Exception("Transformation: more than 16 animation channels");
    }
    if (n > 0) {
        animation->Evaluate(time, k);
    }
    switch (type) {
    case TypeMatrix:
        for (int i = 0; i < 16; ++i) {
            matrix.m[i] = k[i];
        }
        matrix.Transpose();  // the file stores column-vector matrices
        break;
    case TypeTranslate: matrix = Matrix4::Translation(k[0], k[1], k[2]); break;
    case TypeRotate: matrix = Matrix4::Rotation(k[3], k[0], k[1], k[2]); break;
    case TypeScale: matrix = Matrix4::Scaling(k[0], k[1], k[2]); break;
    case TypeLookAt:
        matrix = Matrix4::LookAtMatrix(Vector3t<float>(k[0], k[1], k[2]), Vector3t<float>(k[3], k[4], k[5]),
                                       Vector3t<float>(k[6], k[7], k[8]));
        break;
    case TypePerspective: matrix = Matrix4::PerspectiveMatrix(clipDepthFlag != 0, k[0], k[1], k[2], k[3]); break;
    default: throw Exception("Invalid transformation type enum");
    }
    // The flag starts at 1 because cachedTime starts at 0: without it, a first call at time 0
    // would return a matrix never built.
    dirty = 0;
    cachedTime = time;
    return matrix;
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
