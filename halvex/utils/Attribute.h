#pragma once

#include "Node.h"
#include "String.h"

namespace Halvex {
namespace Utils {
namespace Xml {

class Attribute : public Node {
public:
    // Sets the parent link only; the caller appends it to the parent.
    explicit Attribute(Node* parent) : Node(parent) {}

    int GetType() override { return typeAttribute; }
    virtual String GetName() { return name; }
    virtual void SetName(String text) { name = text; }
    virtual String GetValue() { return value; }
    virtual void SetValue(String text) { value = text; }
    // The next attribute in the parent's child list, or null.
    virtual Node* GetNextAttribute();

private:
    String name;
    String value;
};

} // namespace Xml
} // namespace Utils
} // namespace Halvex
