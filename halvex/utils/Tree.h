#pragma once

#include "Object.h"

namespace Halvex {
namespace Utils {

// Base of tree-shaped node classes, where T is the node class itself. A node
// holds one counted reference to its first child and one to its next sibling;
// the parent link is not counted. Destroying a node releases its subtree and,
// through the sibling chain, the later siblings nothing else holds.
template <class T> class Tree : public Object {
public:
    explicit Tree(T* parent = nullptr) : parent(parent), nextSibling(nullptr), firstChild(nullptr), lastHint(nullptr) {}

    ~Tree() override
    {
        if (firstChild) {
            firstChild->Release();
        }
        // Walk the sibling chain instead of recursing through it, so a long
        // list of siblings cannot exhaust the stack.
        T* sibling = nextSibling;
        while (sibling) {
            T* next = nullptr;
            if (sibling->GetRefCount() == 1) {
                next = sibling->nextSibling;
                sibling->nextSibling = nullptr;
            }
            sibling->Release();
            sibling = next;
        }
    }

    // Takes over the caller's reference to node.
    void AppendChild(T* node)
    {
        node->parent = static_cast<T*>(this);
        T* last = GetLastChild();
        if (last) {
            last->nextSibling = node;
        } else {
            firstChild = node;
        }
        lastHint = node;
    }

    T* GetParent() const { return parent; }
    T* GetFirstChild() const { return firstChild; }
    T* GetNextSibling() const { return nextSibling; }

    // The walk starts at the child found last time, so appending n children
    // costs O(n) in all rather than O(n^2); it still walks on, in case a
    // subclass linked siblings behind the tree's back.
    T* GetLastChild() const
    {
        T* node = lastHint ? lastHint : firstChild;
        while (node && node->nextSibling) {
            node = node->nextSibling;
        }
        lastHint = node;
        return node;
    }

protected:
    T* parent;
    T* nextSibling;
    T* firstChild;

private:
    mutable T* lastHint;  // a child of this node, never ahead of the last one; not counted
};

} // namespace Utils
} // namespace Halvex
