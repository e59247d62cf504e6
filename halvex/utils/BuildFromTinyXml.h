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

} // namespace Xml
} // namespace Utils
} // namespace Halvex
