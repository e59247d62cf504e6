/*
 * Finds attributes and child elements by walking the one sibling list that holds both, filtered by
 * node type. The first/next pairs step through one kind and skip the other, and the name look-ups
 * are built on them. The static_casts depend on that filter having checked GetType.
 */
#include "Element.h"

#include "Attribute.h"

namespace Halvex {
namespace Utils {
namespace Xml {

namespace {

// The search includes node itself, so stepping onward must start from the next sibling; a null
// start gives null.
Node* FirstOfType(Node* node, int type)
{
    while (node && node->GetType() != type) {
        node = node->GetNextSibling();
    }
    return node;
}

// With duplicate names the first in list order wins, for reading and for SetAttribute.
Attribute* FindAttribute(Element* element, const String& name)
{
    for (Node* a = element->GetFirstAttribute(); a; a = static_cast<Attribute*>(a)->GetNextAttribute()) {
        if (static_cast<Attribute*>(a)->GetName() == name) {
            return static_cast<Attribute*>(a);
        }
    }
    return nullptr;
}

} // namespace

Node* Attribute::GetNextAttribute() { return FirstOfType(GetNextSibling(), typeAttribute); }

// A missing attribute and one with an empty value read alike; HasAttribute tells them apart.
String Element::GetAttribute(String attributeName)
{
    Attribute* a = FindAttribute(this, attributeName);
    return a ? a->GetValue() : String();
}

void Element::SetAttribute(String attributeName, String attributeValue)
{
    Attribute* a = FindAttribute(this, attributeName);
    if (!a) {
        a = new Attribute(this);
        a->SetName(attributeName);
        AppendChild(a);
    }
    a->SetValue(attributeValue);
}

bool Element::HasAttribute(String attributeName) { return FindAttribute(this, attributeName) != nullptr; }

Node* Element::GetFirstAttribute() { return FirstOfType(GetFirstChild(), typeAttribute); }

Node* Element::GetFirstChildElement() { return FirstOfType(GetFirstChild(), typeElement); }

Node* Element::GetNextSiblingElement() { return FirstOfType(GetNextSibling(), typeElement); }

Node* Element::GetChildElement(String elementName)
{
    for (Node* e = GetFirstChildElement(); e; e = static_cast<Element*>(e)->GetNextSiblingElement()) {
        if (static_cast<Element*>(e)->GetName() == elementName) {
            return e;
        }
    }
    return nullptr;
}

} // namespace Xml
} // namespace Utils
} // namespace Halvex
