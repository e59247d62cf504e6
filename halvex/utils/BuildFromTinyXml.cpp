#include "BuildFromTinyXml.h"

#include "Attribute.h"

#include <tinyxml.h>


namespace Halvex {
namespace Utils {
namespace Xml {

void BuildFromTinyXml(const TiXmlElement* source, Element* target)
{
    target->SetName(source->Value());
    if (const char* text = source->GetText()) {
        target->SetValue(text);
    }
    for (const TiXmlAttribute* a = source->FirstAttribute(); a; a = a->Next()) {
        Attribute* attribute = new Attribute(target);
        attribute->SetName(a->Name());
        attribute->SetValue(a->Value());
        target->AppendChild(attribute);
    }
    for (const TiXmlElement* child = source->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Element* element = new Element(target);
        // Appended before it is filled, so a throw part-way leaves it owned by the tree.
        target->AppendChild(element);
        BuildFromTinyXml(child, element);
    }
}

} // namespace Xml
} // namespace Utils
} // namespace Halvex
