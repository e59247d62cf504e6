/*
 * Checks that Ref keeps an object's reference count in step with the holders' lifetimes.
 * Constructing from a pointer adopts the reference that new gives, Share and copying add one, and
 * moving or Take hands the existing one on without a change in count.
 */
#include "halvex/utils/Ref.h"

#include <gtest/gtest.h>

#include <utility>

using Halvex::Exception;
using Halvex::Object;
using Halvex::Ref;

namespace {

struct Counted : Object {
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++destroyed; }
    int Count() const { return GetRefCount(); }
    int& destroyed;
};

} // namespace

TEST(Ref, AHolderDropsExactlyTheReferencesItHolds)
{
    int destroyed = 0;
    Counted* shared = new Counted(destroyed);
    {
        Ref<Counted> adopted(new Counted(destroyed));
        Ref<Counted> one = Ref<Counted>::Share(shared);
        // One reference belongs to the raw pointer from new, the other to the holder made by
        // Share.
        EXPECT_EQ(shared->Count(), 2);
        Ref<Counted> copy = one;
        EXPECT_EQ(shared->Count(), 3);
        Ref<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(shared->Count(), 3);
        moved = moved;  // NOLINT: assigning a holder to itself keeps its reference
        EXPECT_EQ(shared->Count(), 3);
        // Assigning over the adopted one drops it at once.
        adopted = one;
        EXPECT_EQ(destroyed, 1);
        // The raw pointer, one, moved and adopted make 4; copy gave its reference away and counts
        // for nothing.
        EXPECT_EQ(shared->Count(), 4);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(shared->Count(), 1);
    shared->Release();
    EXPECT_EQ(destroyed, 2);

    // A reference handed on with Take is the caller's to drop.
    Counted* taken;
    {
        Ref<Counted> holder(new Counted(destroyed));
        taken = holder.Take();
        EXPECT_FALSE(holder);
    }
    EXPECT_EQ(destroyed, 2);
    taken->Release();
    EXPECT_EQ(destroyed, 3);
}

TEST(Ref, ReadingThroughAnEmptyHolderThrows)
{
    Ref<Counted> empty;
    EXPECT_EQ(empty.Get(), nullptr);
    try {
        // The arrow operator itself throws, before Count could run on a null object.
        empty->Count();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "Managed nullpointer access attempt");
    }
}
