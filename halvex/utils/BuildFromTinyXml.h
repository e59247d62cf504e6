#pragma once

#include "Element.h"

class TiXmlElement;

namespace Halvex {
namespace Utils {
namespace Xml {

// Copies a TinyXML element and everything below it into target: its name, its
// first text child as value, its attributes in document order, then its child
// elements, recursively.
void BuildFromTinyXml(const TiXmlElement* source, Element* target);

// Deeper documents than this are refused before parsing: TinyXML, the copy
// above and the tree's release all recurse once per level.
const int maxXmlDepth = 1000;

// True when elements in text nest deeper than limit. A quick scan that skips
// comments, CDATA, declarations and quoted attribute values; it only has to
// find what would overflow the parser, which reports every other fault.
bool XmlNestsDeeperThan(const char* text, int limit);

} // namespace Xml
} // namespace Utils
} // namespace Halvex
