/*
 * The scene graph is checked from the bottom up. Controllers give one number for a time, an
 * animation gathers one per channel, a transformation turns the channels into a matrix, and a node
 * combines its transformations with its parent's matrix into a world matrix, which a skin uses for
 * its bones. Results are cached per time, and a counting controller shows when they are computed
 * again. Objects made with new and handed to an owner are not released here; those kept by a test
 * are.
 */
#include "halvex/scenegraph/Animation.h"
#include "halvex/scenegraph/KeyframedController.h"
#include "halvex/scenegraph/Material.h"
#include "halvex/scenegraph/Node.h"
#include "halvex/scenegraph/Skin.h"
#include "halvex/utils/Exception.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Halvex::Utils;
using namespace Halvex::Utils::SceneGraph;

namespace {

// Counts its evaluations.
struct CountingController : Controller {
    // The result is twice the time, so a test can tell from the value which time was evaluated.
    float Evaluate(float time) override
    {
        ++calls;
        return time * 2;
    }
    int calls = 0;
};

// Keys are added in the order given, without sorting. The caller owns the returned controller and
// must release it.
LinearController* Linear(std::initializer_list<std::pair<float, float>> keys)
{
    LinearController* c = new LinearController;
    for (auto k : keys) {
        c->AddKey({k.first, k.second});
    }
    return c;
}

// Compares with a tolerance, because a rotation by 90 degrees leaves small rounding errors in the
// matrix.
void ExpectNear(const Vector3t<float>& a, const Vector3t<float>& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

} // namespace

TEST(Controllers, KeyframesInterpolateAndHoldTheEnds)
{
    LinearController* twoKeys = Linear({{0, 0}, {2, 10}});
    BezierController* bezier = new BezierController;
    // The four extra numbers in a key have no effect on the result: at 0.5 the value is 10 * 0.5 /
    // 2 = 2.5, on the straight line between the keys.
    bezier->AddKey({0, 0, {5, -3, 8, 1}});
    bezier->AddKey({2, 10, {-7, 2, 0, 9}});
    LinearController empty;
    const struct {
        Controller* controller;
        // Times before the first key or after the last hold that key's value, and a controller
        // without keys gives 0.
        float time, expected;
    } cases[] = {{twoKeys, 1, 5},  {twoKeys, -1, 0}, {twoKeys, 3, 10}, {twoKeys, 2, 10},
                 {bezier, 1, 5},   {bezier, 0.5f, 2.5f}, {&empty, 4, 0}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.controller->Evaluate(c.time), c.expected) << c.time;
    }
    EXPECT_EQ(ConstantController(7).Evaluate(100), 7);
    twoKeys->Release();
    bezier->Release();

    // The remembered interval walks down as well as up.
    LinearController* four = Linear({{0, 0}, {1, 10}, {2, 30}, {3, 60}});
    // 2.5 lies halfway between keys 2 and 3, so 30 + 0.5 * 30 = 45, and the remembered interval is
    // named by its lower key, 2.
    EXPECT_FLOAT_EQ(four->Evaluate(2.5f), 45);
    EXPECT_EQ(four->current, 2);
    EXPECT_FLOAT_EQ(four->Evaluate(0.5f), 5);
    EXPECT_EQ(four->current, 0);
    EXPECT_FLOAT_EQ(four->Evaluate(1.5f), 20);
    EXPECT_EQ(four->current, 1);
    // NaN takes the first key; neither it nor keys out of order (which the
    // loader refuses, but code can add) send the walk off the keys.
    EXPECT_FLOAT_EQ(four->Evaluate(NAN), 0);
    four->Release();
    LinearController* shuffled = Linear({{0, 0}, {5, 1}, {2, 2}, {10, 3}});
    for (float t : {1.0f, 3.0f, 7.0f, 4.0f}) {
        shuffled->Evaluate(t);
        // Four keys make three intervals, 0 to 2; within these limits both current and current + 1
        // are valid keys.
        EXPECT_GE(shuffled->current, 0);
        EXPECT_LE(shuffled->current, 2);
    }
    shuffled->Release();
}

TEST(Animation, CachesPerTimeAndRecomputesAfterANewController)
{
    Animation animation(3);
    CountingController* counting = new CountingController;
    animation.SetController(1, counting);
    float out[3] = {-1, -1, -1};
    // Channel 1 gives 2 * 2 = 4. Channel 0 has no controller, and its -1 must be overwritten with
    // 0.
    animation.Evaluate(2, out);
    EXPECT_EQ(out[0], 0);  // no controller
    EXPECT_EQ(out[1], 4);
    // The same time again is answered from the cache, so the count stays at 1.
    animation.Evaluate(2, out);
    EXPECT_EQ(counting->calls, 1);
    // A new controller must discard the cached values even though the time is unchanged; otherwise
    // out[2] would stay 0.
    animation.SetController(2, new ConstantController(9));
    animation.Evaluate(2, out);
    EXPECT_EQ(counting->calls, 2);
    EXPECT_EQ(out[2], 9);

    const float values[2] = {3, 4};
    Animation constant(2, values);
    EXPECT_EQ(constant.dirty, 0);
    constant.Evaluate(0, out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
}

TEST(Transformation, ChannelsBuildTheMatrixOnceperTime)
{
    // The channels hold the axis first and the angle in degrees last, whereas Matrix4::Rotation
    // takes the angle first.
    const float rotate[4] = {0, 0, 1, 90};
    Transformation rotation(new Animation(4, rotate), Transformation::TypeRotate, 1);
    EXPECT_EQ(rotation.GetMatrix(0), Matrix4::Rotation(90, 0, 0, 1));

    const float columns[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};  // column-vector translation
    Transformation matrix(new Animation(16, columns), Transformation::TypeMatrix, 1);
    EXPECT_EQ(matrix.GetMatrix(0), Matrix4::Translation(5, 6, 7));

    Animation* counted = new Animation(3);
    CountingController* counting = new CountingController;
    counted->SetController(0, counting);
    Transformation translate(counted, Transformation::TypeTranslate, 1);
    // Element 12 is the x translation: the counting controller gives 1.5 * 2 = 3.
    EXPECT_EQ(translate.GetMatrix(1.5f).m[12], 3);
    translate.GetMatrix(1.5f);
    EXPECT_EQ(counting->calls, 1);
    EXPECT_EQ(translate.GetMatrix(2).m[12], 4);

    // An unknown type is accepted by the constructor and refused only when the matrix is asked
    // for.
    Transformation bad(new Animation(0), 9, 1);
    EXPECT_THROW(bad.GetMatrix(0), Halvex::Exception);
}

TEST(Node, UpdateAppliesTheLastTransformationFirst)
{
    Node root;
    Node* child = new Node(&root);
    root.AppendChild(child);
    const float t[3] = {1, 0, 0}, r[4] = {0, 0, 1, 90};
    child->transformations.Add(new Transformation(new Animation(3, t), Transformation::TypeTranslate, 1));
    child->transformations.Add(new Transformation(new Animation(4, r), Transformation::TypeRotate, 1));
    child->Update(0, Matrix4());
    // The rotation takes (1, 0, 0) to (0, 1, 0), then the translation gives (1, 1, 0). In the
    // other order the result would be (0, 2, 0).
    ExpectNear(child->world.TransformPoint(Vector3t<float>(1, 0, 0)), Vector3t<float>(1, 1, 0));

    // No transformations: local is the identity and world the parent's.
    Node* grandchild = new Node(child);
    child->AppendChild(grandchild);
    // Update() takes the parent's world matrix from the caller, so the child must have been
    // updated before.
    grandchild->Update(0, child->world);
    EXPECT_EQ(grandchild->local, Matrix4());
    EXPECT_EQ(grandchild->world, child->world);
    ExpectNear(grandchild->GetWorldPosition(), Vector3t<float>(1, 0, 0));
}

TEST(Skin, BoneMatricesUseTheTransposedInverseBind)
{
    Node bone;
    bone.world = Matrix4::Translation(0, 2, 0);
    Skin skin;
    skin.bones.Add(&bone);
    Matrix4 inverseBind = Matrix4::Translation(-1, 0, 0);
    inverseBind.Transpose();  // stored in column-vector order
    skin.inverseBindMatrices.Add(inverseBind);
    Matrix4 out[1];
    EXPECT_EQ(skin.GetBoneMatrices(out, 1), 1);
    // The inverse bind matrix moves the point from x = 1 to the origin, then the bone lifts it to
    // y = 2.
    ExpectNear(out[0].TransformPoint(Vector3t<float>(1, 0, 0)), Vector3t<float>(0, 2, 0));
}

// A caller's block is never written past its end, however many bones the skin has.
TEST(Skin, BoneMatricesStopAtTheCallersCapacity)
{
    Node bone;
    Skin skin;
    for (int i = 0; i < 3; ++i) {
        skin.bones.Add(&bone);
        skin.inverseBindMatrices.Add(Matrix4());
    }
    Matrix4 out[3];
    // A mark in the slot just past the stated capacity of 2; it must survive the call.
    out[2].m[0] = 7;
    EXPECT_EQ(skin.GetBoneMatrices(out, 2), 2);
    EXPECT_EQ(out[2].m[0], 7);
}

TEST(Material, ShortcutsAndTheMapFollowTheReplaceRule)
{
    Halvex::Graphics::RecordingDevice* device = new Halvex::Graphics::RecordingDevice;
    Halvex::Graphics::Texture* a = device->CreateTexture2D(4, 4, Halvex::Graphics::PixelFormatR8G8B8A8, false);
    Halvex::Graphics::Texture* b = device->CreateTexture2D(4, 4, Halvex::Graphics::PixelFormatR8G8B8A8, false);
    {
        // The inner scope destroys the material before the last counts are taken, which shows that
        // it gave back its references.
        Material material;
        material.SetTexture("diffuse", a);
        EXPECT_EQ(material.GetDiffuseTexture(), a);
        // One reference is the test's and one the material's: the shortcut and the map entry
        // together count only once.
        EXPECT_EQ(a->GetRefCount(), 2);
        material.SetTexture("diffuse", b);
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(material.GetDiffuseTexture(), b);
        material.SetTexture("bump", a);  // no shortcut: only in the map
        EXPECT_EQ(material.GetTexture("bump"), a);
        EXPECT_EQ(material.GetTexture("nothing"), nullptr);

        const float red[4] = {1, 0, 0, 1};
        material.SetAnimation("diffuse", 4, red);
        Animation* first = material.GetDiffuse();
        ASSERT_NE(first, nullptr);
        // The extra reference keeps the first animation alive after it is replaced, so that its
        // count can still be read.
        first->AddRef();
        material.SetAnimation("diffuse", 4, red);
        EXPECT_EQ(first->GetRefCount(), 1);  // the replaced one was released
        first->Release();
        material.SetAnimation("glow", 4, red);
        EXPECT_NE(material.GetAnimation("glow"), nullptr);
        // A name without a shortcut is found through the map but does not fill any similar slot.
        EXPECT_EQ(material.GetEmission(), nullptr);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();
    b->Release();
    device->Release();
}
