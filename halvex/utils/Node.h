#pragma once

#include "Tree.h"

namespace Halvex {
namespace Utils {
namespace Xml {

// A node of an XML document: an element or an attribute. An element's
// children are its attributes and its child elements in one list, told apart
// by GetType. Releasing the root releases the whole document.
class Node : public Tree<Node> {
public:
    static const int typeAttribute = 0;
    static const int typeElement = 1;

    explicit Node(Node* parent) : Tree<Node>(parent) {}
    virtual int GetType() = 0;
};

} // namespace Xml
} // namespace Utils
} // namespace Halvex
