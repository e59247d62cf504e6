#include "BuildFromTinyXml.h"

#include "Attribute.h"

#include <tinyxml.h>

#include <cstring>

namespace Halvex {
namespace Utils {
namespace Xml {

namespace {

const char* SkipPast(const char* p, const char* marker)
{
    const char* found = std::strstr(p, marker);
    return found ? found + std::strlen(marker) : p + std::strlen(p);
}

} // namespace

bool XmlNestsDeeperThan(const char* text, int limit)
{
    int depth = 0;
    const char* p = text;
    while ((p = std::strchr(p, '<'))) {
        if (!std::strncmp(p, "<!--", 4)) {
            p = SkipPast(p + 4, "-->");
        } else if (!std::strncmp(p, "<![CDATA[", 9)) {
            p = SkipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = SkipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            p = SkipPast(p + 2, ">");
        } else if (p[1] == '/') {
            --depth;
            p = SkipPast(p + 2, ">");
        } else {
            char quote = 0, last = 0;
            for (++p; *p && (quote || *p != '>'); ++p) {
                if (quote) {
                    quote = *p == quote ? 0 : quote;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                    last = *p;
                }
            }
            if (last != '/' && ++depth > limit) {
                return true;
            }
        }
    }
    return false;
}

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
