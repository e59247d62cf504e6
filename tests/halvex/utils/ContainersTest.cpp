/*
 * Checks the growth, order and copying rules of Array, the lookup rules of Map and the ownership
 * rules of Tree. The Tree tests count destructor runs in a local int that each Node points to, so
 * that int must outlive the nodes. Releasing the top node is what frees the ones below it, unless
 * something else holds a reference.
 */
#include "halvex/utils/Array.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/String.h"
#include "halvex/utils/Tree.h"

#include <gtest/gtest.h>

using Halvex::Utils::Array;
using Halvex::Utils::Map;
using Halvex::Utils::String;
using Halvex::Utils::Tree;

TEST(Array, GrowsByTen)
{
    Array<int> a;
    EXPECT_EQ(a.Capacity(), 0);
    int expected[] = {10, 10, 20, 20, 30};
    int counts[] = {1, 10, 11, 20, 21};
    int added = 0;
    for (int i = 0; i < 5; ++i) {
        // One array is filled up to each checkpoint in turn; the 11th element is the one that
        // takes the capacity from 10 to 20.
        while (added < counts[i]) {
            EXPECT_EQ(a.Add(added), added);
            ++added;
        }
        EXPECT_EQ(a.Capacity(), expected[i]) << "after " << counts[i] << " additions";
    }
    // Reserving zero drops the 21 elements along with their storage.
    a.Reserve(0);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(Array, RemovalKeepsOrder)
{
    Array<String> a;
    a.Add("a");
    a.Add("b");
    a.Add("c");
    EXPECT_EQ(a.RemoveAt(0), "a");
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0], "b");
    EXPECT_EQ(a[1], "c");
    a.Remove("x");
    EXPECT_EQ(a.Count(), 2);
    a.Remove("c");
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.IndexOf("b"), 0);
    EXPECT_EQ(a.Capacity(), 10);
}

TEST(Array, AddingAnElementOfItselfWhileGrowing)
{
    Array<String> a;
    // Ten elements fill the first block exactly, so the next Add has to grow.
    for (int i = 0; i < 10; ++i) {
        a.Add(String(i));
    }
    a.Add(a[3]);  // the block that holds a[3] is replaced during this call
    EXPECT_EQ(a[10], "3");
}

TEST(Array, OfArraysCopiesDeeply)
{
    Array<Array<String>> outer;
    Array<String> inner;
    inner.Add("x");
    outer.Add(inner);
    // outer holds its own copy of inner by now, so this addition must not show up in outer[0].
    inner.Add("y");
    EXPECT_EQ(outer[0].Count(), 1);
    Array<Array<String>> copy = outer;
    copy[0].Add("z");
    EXPECT_EQ(outer[0].Count(), 1);
}

TEST(Map, InsertionOrderAndFirstKeyWins)
{
    Map<String, int> m;
    m["b"] = 1;
    m["a"] = 2;
    // Assigning to a key already present replaces its value in place, so "b" stays at index 0.
    m["b"] = 3;
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetKey(0), "b");
    EXPECT_EQ(m.GetValue(0), 3);
    EXPECT_EQ(m.GetKey(1), "a");
    // Add does not look for an existing key: the count goes from 2 to 3, and lookup still finds
    // the older entry with 2.
    m.Add("a", 99);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(m["a"], 2);
    EXPECT_TRUE(m.Contains("a"));
    EXPECT_FALSE(m.Contains("A"));
}

TEST(Map, MissingKeysReadAsZero)
{
    Map<String, String> texts;
    Map<unsigned int, void*> pointers;
    Map<String, bool> flags;
    Map<String, float> numbers;
    EXPECT_EQ(texts["x"], "");
    EXPECT_EQ(pointers[7u], nullptr);
    EXPECT_FALSE(flags["x"]);
    EXPECT_EQ(numbers["x"], 0.0f);
}

namespace {

// Counts destructions so a test can see which nodes a release reached.
struct Node : Tree<Node> {
    explicit Node(int* destroyed, Node* parent = nullptr) : Tree<Node>(parent), destroyed(destroyed) {}
    ~Node() override { ++*destroyed; }
    // Sets only the sibling link; the parent of next has to be given to its constructor.
    void LinkNext(Node* next) { nextSibling = next; }
    int* destroyed;
};

} // namespace

TEST(Tree, LinksChildrenInOrder)
{
    int destroyed = 0;
    Node* root = new Node(&destroyed);
    Node* a = new Node(&destroyed);
    Node* b = new Node(&destroyed);
    EXPECT_EQ(root->GetLastChild(), nullptr);
    root->AppendChild(a);
    root->AppendChild(b);
    EXPECT_EQ(root->GetFirstChild(), a);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(root->GetLastChild(), b);
    EXPECT_EQ(b->GetParent(), root);
    root->Release();
    EXPECT_EQ(destroyed, 3);
}

TEST(Tree, ReleasingTheFirstOfAChainReleasesTheRest)
{
    int destroyed = 0;
    Node* holder = new Node(&destroyed);
    for (int i = 0; i < 5; ++i) {
        Node* child = new Node(&destroyed);
        child->AppendChild(new Node(&destroyed));
        holder->AppendChild(child);
    }
    // A sibling something else still holds survives the chain's release.
    Node* third = holder->GetFirstChild()->GetNextSibling()->GetNextSibling();
    third->AddRef();
    holder->Release();
    // The holder and the first two children with one child each make 5. The release stops at the
    // third, which keeps its own child and the two siblings after it alive.
    EXPECT_EQ(destroyed, 1 + 2 * 2);
    third->Release();
    EXPECT_EQ(destroyed, 1 + 5 * 2);
}

TEST(Tree, LongSiblingChainsDoNotExhaustTheStack)
{
    int destroyed = 0;
    Node* root = new Node(&destroyed);
    Node* last = new Node(&destroyed);
    root->AppendChild(last);
    // AppendChild walks to the last child; chain directly to keep this linear.
    for (int i = 1; i < 1000000; ++i) {
        Node* next = new Node(&destroyed, root);
        last->LinkNext(next);
        last = next;
    }
    root->Release();
    EXPECT_EQ(destroyed, 1000001);
}
