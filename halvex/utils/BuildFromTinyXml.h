#pragma once

#include "Element.h"

#include <cstddef>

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

// True when TinyXML would nest the elements of text deeper than limit. The
// text is read as TinyXML reads it, without recursion; size counts every
// byte handed to the parser (it reads on past a zero byte inside a UTF-8
// sequence). Every other fault is left for the parser to report.
bool XmlNestsDeeperThan(const char* text, size_t size, int limit);
bool XmlNestsDeeperThan(const char* text, int limit);

// TinyXML steps over a character by the length its first byte announces,
// without looking at the bytes it steps over: a lead byte of four at the end
// of a document carries it three bytes past the terminator. Text handed to
// TinyXML ends in this many zero bytes, so wherever it lands it finds one.
const int tinyXmlTerminator = 4;

} // namespace Xml
} // namespace Utils
} // namespace Halvex
