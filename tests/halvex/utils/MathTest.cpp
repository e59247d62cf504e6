/*
 * Fixes the conventions of the matrix and vector types: points are row vectors on the left of the
 * matrix, angles are in degrees, and m stores 16 floats row by row. Most results are compared with
 * a tolerance, and exact equality is kept for cases where no rounding difference is accepted.
 */
#include "halvex/utils/Matrix4.h"

#include <gtest/gtest.h>

using namespace Halvex::Utils;

namespace {

void ExpectNear(const Vector3t<float>& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Takes a point on the z axis through the projection and returns its depth after the divide by w.
// Visible points have a negative z.
float ClipDepth(const Matrix4& projection, float z)
{
    Vector4t<float> clip = Vector4t<float>(0, 0, z, 1) * projection;
    return clip.z / clip.w;
}

} // namespace

TEST(Matrix4, RotationIsCounterClockwiseAboutAnyAxisLength)
{
    ExpectNear(Matrix4::Rotation(90, 0, 0, 1).TransformPoint(Vector3t<float>(1, 0, 0)), 0, 1, 0);
    // The axis is brought to unit length first, so doubling it must not change a single element.
    EXPECT_EQ(Matrix4::Rotation(90, 0, 0, 2), Matrix4::Rotation(90, 0, 0, 1));
    ExpectNear(Matrix4::Rotation(90, 1, 0, 0).TransformPoint(Vector3t<float>(0, 1, 0)), 0, 0, 1);
    // The system's pi is 3.141592, not a closer one.
    EXPECT_FLOAT_EQ(Matrix4::Rotation(180, 0, 0, 1).m[1], std::sin(3.141592f));
}

TEST(Matrix4, ProductsApplyLeftFirst)
{
    Matrix4 rotateThenMove = Matrix4::Rotation(90, 0, 0, 1) * Matrix4::Translation(1, 0, 0);
    // The point turns to (0, 1, 0) and then moves to (1, 1, 0); the other order would end at (0,
    // 2, 0).
    ExpectNear(rotateThenMove.TransformPoint(Vector3t<float>(1, 0, 0)), 1, 1, 0);
    ExpectNear(Matrix4::Scaling(2, 3, 4).TransformPoint(Vector3t<float>(1, 1, 1)), 2, 3, 4);
}

TEST(Matrix4, LookAtAndPerspective)
{
    Matrix4 view = Matrix4::LookAtMatrix(Vector3t<float>(0, 0, 5), Vector3t<float>(0, 0, 0), Vector3t<float>(0, 1, 0));
    // The eye is 5 units up the z axis, so the target lands at -5: view space looks down negative
    // z.
    ExpectNear(view.TransformPoint(Vector3t<float>(0, 0, 0)), 0, 0, -5);
    ExpectNear(view.TransformPoint(Vector3t<float>(1, 2, 0)), 1, 2, -5);

    struct {
        bool symmetric;
        float nearDepth, farDepth;
    } cases[] = {{false, 0, 1}, {true, -1, 1}};
    // With the near plane at 1 and the far plane at 100, depth covers 0 to 1 in the first form and
    // -1 to 1 in the symmetric one.
    for (auto c : cases) {
        Matrix4 p = Matrix4::PerspectiveMatrix(c.symmetric, 90, 1, 1, 100);
        EXPECT_NEAR(ClipDepth(p, -1), c.nearDepth, 1e-5f);
        EXPECT_NEAR(ClipDepth(p, -100), c.farDepth, 1e-5f);
        // A 90 degree field of view with aspect 1 gives a scale of 1 / tan(45 degrees) = 1.
        EXPECT_NEAR(p.m[5], 1.0f, 1e-5f);
    }
}

TEST(Matrix4, InverseSwapsOnlyOnExactZeroPivots)
{
    Matrix4 m = Matrix4::Rotation(30, 1, 2, 3) * Matrix4::Translation(4, 5, 6) * Matrix4::Scaling(2, 2, 2);
    Matrix4 inverse = m;
    ASSERT_TRUE(inverse.Inverse());
    Matrix4 product = m * inverse;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product.m[i], Matrix4().m[i], 1e-5f) << i;
    }

    Matrix4 swapped;  // first column's pivot is zero, a row below has one
    swapped.m[0] = 0;
    swapped.m[1] = 1;
    swapped.m[4] = 1;
    swapped.m[5] = 0;
    Matrix4 swappedInverse = swapped;
    ASSERT_TRUE(swappedInverse.Inverse());
    EXPECT_EQ(swappedInverse, swapped);  // a swap of two axes is its own inverse

    Matrix4 zero;
    std::fill(zero.m, zero.m + 16, 0.0f);
    Matrix4 before = zero;
    // No row offers a nonzero pivot, so Inverse reports failure and must leave the matrix as it
    // was.
    EXPECT_FALSE(zero.Inverse());
    EXPECT_EQ(zero, before);
}

TEST(Matrix4, TransposeAndUpper3x3)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = float(i);
    }
    Matrix3 upper = m.Upper3x3();
    const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    EXPECT_TRUE(std::equal(upper.m, upper.m + 9, expected));
    m.Transpose();
    EXPECT_EQ(m.m[1], 4.0f);
    EXPECT_EQ(m.m[12], 3.0f);
}

TEST(Vector3t, CrossAndNormalize)
{
    Vector3t<float> x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.Cross(y), Vector3t<float>(0, 0, 1));
    Vector3t<float> v(3, 0, 4);
    // The length is 5, which gives 3/5 and 4/5. Normalized returns a new vector, while Normalize
    // below changes v itself.
    EXPECT_EQ(v.Normalized(), Vector3t<float>(0.6f, 0, 0.8f));
    EXPECT_EQ(v, Vector3t<float>(3, 0, 4));
    v.Normalize();
    EXPECT_FLOAT_EQ(v.Length(), 1.0f);
}
