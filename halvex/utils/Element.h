#pragma once

#include "Node.h"
#include "String.h"

namespace Halvex {
namespace Utils {
namespace Xml {

// An XML element: a name, its text and its children. Accessors never throw:
// a missing attribute reads as the empty text, a missing child as null.
class Element : public Node {
public:
    // Sets the parent link only; the caller appends it to the parent.
    explicit Element(Node* parent) : Node(parent) {}

    int GetType() override { return typeElement; }
    virtual String GetName() { return name; }
    virtual void SetName(String text) { name = text; }
    virtual String GetAttribute(String attributeName);
    // Replaces the value of an existing attribute, or appends a new one at the end of the children.
    virtual void SetAttribute(String attributeName, String attributeValue);
    virtual bool HasAttribute(String attributeName);
    virtual String GetValue() { return value; }
    virtual void SetValue(String text) { value = text; }
    virtual Node* GetFirstAttribute();
    virtual Node* GetFirstChildElement();
    virtual Node* GetNextSiblingElement();
    virtual Node* GetChildElement(String elementName);

private:
    String name;
    String value;
};

} // namespace Xml
} // namespace Utils
} // namespace Halvex
