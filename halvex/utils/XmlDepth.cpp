// How deep TinyXML 2.6 would nest the elements of a text, found without
// recursion. TinyXML parses an element by calling itself for each child, so a
// text of a few hundred thousand nested tags overflows the stack before it
// can report anything; this scan walks the text as TinyXML's parser does and
// answers before it is called.
//
// It has to follow the parser exactly, not XML: wherever the two part ways,
// text can hide opening tags from a looser scan (TinyXML ends `<?x>` at the
// first `>`, reads a UTF-8 lead byte's whole length without looking, takes
// `&#...;` as one character). Where the parser fails it stops too, since the
// parser goes no deeper after a failure; a repeated attribute, which the
// parser refuses, it reads on past, so it never sees less nesting than the
// parser would. Sections: characters, the
// pieces (names, attributes, text, comments, unknown tags, declarations),
// elements and the document.

#include "BuildFromTinyXml.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Xml {

namespace {

// ---------------------------------------------------------------- characters

// A position in the text; bytes past its end read as the zero bytes the
// loader puts there.
class Scanner {
public:
    Scanner(const char* text, size_t size) : text(text), size(size) {}

    unsigned char At(size_t i) const { return i < size ? (unsigned char)text[i] : 0; }
    bool StartsWith(size_t i, const char* tag, bool ignoreCase) const
    {
        for (; *tag; ++tag, ++i) {
            const unsigned char c = At(i);
            if (!c) {
                return false;
            }
            if (ignoreCase ? Lower(c) != Lower((unsigned char)*tag) : c != (unsigned char)*tag) {
                return false;
            }
        }
        return true;
    }
    static int Lower(unsigned char c) { return c < 128 ? std::tolower(c) : c; }
    static bool Space(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }
    static bool Alpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
    static bool AlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }

    bool utf8 = false;

    // TinyXML's white-space skip: no position at the end of the text; in
    // UTF-8 it also steps over byte-order marks.
    bool SkipSpace(size_t& i) const
    {
        if (!At(i)) {
            return false;
        }
        for (;;) {
            if (utf8 && At(i) == 0xEF && At(i + 1) == 0xBB && At(i + 2) == 0xBF) {
                i += 3;
            } else if (utf8 && At(i) == 0xEF && At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)) {
                i += 3;
            } else if (At(i) && Space(At(i))) {
                ++i;
            } else {
                return true;
            }
        }
    }

    // One character as TinyXML reads it: a UTF-8 sequence by its lead
    // byte's length, an entity as a whole. Sets value for one-byte results;
    // false where the parser fails.
    bool Char(size_t& i, int* value) const
    {
        const unsigned char c = At(i);
        int length = 1;
        if (utf8) {
            length = c >= 0xF0 ? (c <= 0xF4 ? 4 : 1) : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        }
        if (length > 1) {
            i += size_t(length);
            *value = -1;
            return true;
        }
        *value = c;
        if (c != '&') {
            ++i;
            return true;
        }
        return Entity(i, value);
    }

    const char* text;
    size_t size;

private:
    bool Entity(size_t& i, int* value) const
    {
        if (At(i + 1) == '#' && At(i + 2)) {
            const bool hex = At(i + 2) == 'x';
            if (hex && !At(i + 3)) {
                return false;
            }
            size_t end = i + (hex ? 3 : 2);
            while (At(end) && At(end) != ';') {
                ++end;
            }
            if (!At(end)) {
                return false;
            }
            unsigned long ucs = 0, mult = 1;
            for (size_t q = end - 1; At(q) != (hex ? 'x' : '#'); --q) {
                const unsigned char d = At(q);
                if (d >= '0' && d <= '9') {
                    ucs += mult * (d - '0');
                } else if (hex && d >= 'a' && d <= 'f') {
                    ucs += mult * (d - 'a' + 10);
                } else if (hex && d >= 'A' && d <= 'F') {
                    ucs += mult * (d - 'A' + 10);
                } else {
                    return false;
                }
                mult *= hex ? 16 : 10;
            }
            *value = utf8 ? -1 : (unsigned char)ucs;
            i = end + 1;
            return true;
        }
        static const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        static const char values[] = {'&', '<', '>', '"', '\''};
        for (int e = 0; e < 5; ++e) {
            if (StartsWith(i, entities[e], false)) {
                *value = values[e];
                i += std::strlen(entities[e]);
                return true;
            }
        }
        ++i;
        return true;
    }
};

// ---------------------------------------------------------------- pieces

// Reads characters up to end (not trimmed), then past it. Collects the
// first few one-byte characters into value when given.
bool ReadText(const Scanner& s, size_t& i, const char* end, std::string* value)
{
    while (s.At(i) && !s.StartsWith(i, end, false)) {
        int c;
        if (!s.Char(i, &c)) {
            return false;
        }
        if (value && value->size() < 8) {
            value->push_back(c >= 0 ? char(c) : '?');
        }
    }
    if (!s.At(i)) {
        return false;
    }
    i += std::strlen(end);
    return s.At(i) != 0;
}

bool ReadName(const Scanner& s, size_t& i, size_t* length)
{
    const size_t start = i;
    if (!(s.Alpha(s.At(i)) || s.At(i) == '_')) {
        return false;
    }
    while (s.At(i) && (s.AlphaNum(s.At(i)) || s.At(i) == '_' || s.At(i) == '-' || s.At(i) == '.' || s.At(i) == ':')) {
        ++i;
    }
    *length = i - start;
    return true;
}

bool AttributeText(const Scanner& s, size_t& i, std::string* value)
{
    size_t length;
    if (!s.SkipSpace(i) || !ReadName(s, i, &length) || !s.At(i) || !s.SkipSpace(i) || s.At(i) != '=') {
        return false;
    }
    ++i;
    if (!s.SkipSpace(i) || !s.At(i)) {
        return false;
    }
    const unsigned char quote = s.At(i);
    if (quote == '\'' || quote == '"') {
        ++i;
        const char end[2] = {char(quote), 0};
        return ReadText(s, i, end, value);
    }
    while (s.At(i) && !s.Space(s.At(i)) && s.At(i) != '/' && s.At(i) != '>') {
        if (s.At(i) == '\'' || s.At(i) == '"') {
            return false;
        }
        if (value && value->size() < 8) {
            value->push_back(char(s.At(i)));
        }
        ++i;
    }
    return true;
}

// Text inside an element, up to the next '<' (trimmed, so white space is
// stepped over a byte at a time).
bool Text(const Scanner& s, size_t& i)
{
    if (!s.SkipSpace(i)) {
        return false;
    }
    while (s.At(i) && s.At(i) != '<') {
        if (s.Space(s.At(i))) {
            ++i;
            continue;
        }
        int c;
        if (!s.Char(i, &c)) {
            return false;
        }
    }
    return s.At(i) && s.At(i + 1);  // the parser fails on a '<' that ends the text
}

bool SkipUntil(const Scanner& s, size_t& i, const char* end)
{
    while (s.At(i) && !s.StartsWith(i, end, false)) {
        ++i;
    }
    if (s.At(i)) {
        i += std::strlen(end);
    }
    return true;
}

// A declaration; its encoding's first characters go to encoding.
bool Declaration(const Scanner& s, size_t& i, std::string* encoding)
{
    i += 5;
    while (s.At(i)) {
        if (s.At(i) == '>') {
            ++i;
            return true;
        }
        if (!s.SkipSpace(i) || !s.At(i)) {
            return false;
        }
        if (s.StartsWith(i, "version", true) || s.StartsWith(i, "standalone", true)) {
            if (!AttributeText(s, i, nullptr)) {
                return false;
            }
        } else if (s.StartsWith(i, "encoding", true)) {
            encoding->clear();
            if (!AttributeText(s, i, encoding)) {
                return false;
            }
        } else {
            while (s.At(i) && s.At(i) != '>' && !s.Space(s.At(i))) {
                ++i;
            }
        }
    }
    return false;
}

enum class Piece { Declaration, Comment, CData, Unknown, Element };

Piece Identify(const Scanner& s, size_t i)
{
    if (s.StartsWith(i, "<?xml", true)) {
        return Piece::Declaration;
    }
    if (s.StartsWith(i, "<!--", false)) {
        return Piece::Comment;
    }
    if (s.StartsWith(i, "<![CDATA[", false)) {
        return Piece::CData;
    }
    if (s.StartsWith(i, "<!", false)) {
        return Piece::Unknown;
    }
    return s.Alpha(s.At(i + 1)) || s.At(i + 1) == '_' ? Piece::Element : Piece::Unknown;
}

// Any piece but an element; false where the parser fails.
bool Other(const Scanner& s, size_t& i, Piece piece, std::string* encoding)
{
    switch (piece) {
    case Piece::Declaration: return Declaration(s, i, encoding);
    case Piece::Comment: i += 4; return SkipUntil(s, i, "-->");
    case Piece::CData:
        i += 9;
        while (s.At(i) && !s.StartsWith(i, "]]>", false)) {
            ++i;
        }
        if (!s.At(i)) {
            return false;
        }
        i += 3;
        return s.At(i) != 0;
    default:
        ++i;
        while (s.At(i) && s.At(i) != '>') {
            ++i;
        }
        if (s.At(i)) {
            ++i;
        }
        return true;
    }
}

// ---------------------------------------------------------------- elements

struct Name {
    size_t start, length;
};

// An element's start tag from its '<': its name, and whether it closes itself.
bool StartTag(const Scanner& s, size_t& i, Name* name, bool* empty)
{
    ++i;
    if (!s.SkipSpace(i)) {
        return false;
    }
    name->start = i;
    if (!ReadName(s, i, &name->length) || !s.At(i)) {
        return false;
    }
    for (;;) {
        if (!s.SkipSpace(i)) {
            return false;
        }
        if (s.At(i) == '/') {
            ++i;
            if (s.At(i) != '>') {
                return false;
            }
            ++i;
            *empty = true;
            return true;
        }
        if (s.At(i) == '>') {
            ++i;
            *empty = false;
            return true;
        }
        if (!AttributeText(s, i, nullptr) || !s.At(i)) {
            return false;
        }
    }
}

enum class Outcome { Parsed, Failed, TooDeep };

// An element and everything inside it, from its '<', keeping the open
// elements on a list where the parser keeps them on the stack.
Outcome ElementTree(const Scanner& s, size_t& i, int limit)
{
    // The parser is one level deeper as soon as it starts an element, whether
    // or not its tag then parses or closes itself.
    if (limit < 1) {
        return Outcome::TooDeep;
    }
    std::vector<Name> open;
    Name name;
    bool empty;
    if (!StartTag(s, i, &name, &empty)) {
        return Outcome::Failed;
    }
    if (empty) {
        return Outcome::Parsed;
    }
    open.push_back(name);
    std::string ignored;
    for (;;) {
        // Inside the innermost open element.
        if (!s.SkipSpace(i) || !s.At(i)) {
            return Outcome::Failed;
        }
        if (s.At(i) != '<') {
            if (!Text(s, i)) {
                return Outcome::Failed;
            }
            continue;
        }
        if (s.StartsWith(i, "</", false)) {
            // The parser takes any end tag that starts with the name.
            const Name& inner = open.back();
            i += 2;
            for (size_t k = 0; k < inner.length; ++k, ++i) {
                if (s.At(i) != s.At(inner.start + k)) {
                    return Outcome::Failed;
                }
            }
            if (!s.SkipSpace(i) || s.At(i) != '>') {
                return Outcome::Failed;
            }
            ++i;
            open.pop_back();
            if (open.empty()) {
                return Outcome::Parsed;
            }
            continue;
        }
        const Piece piece = Identify(s, i);
        if (piece != Piece::Element) {
            if (!Other(s, i, piece, &ignored)) {
                return Outcome::Failed;
            }
            continue;
        }
        if (int(open.size()) + 1 > limit) {
            return Outcome::TooDeep;
        }
        if (!StartTag(s, i, &name, &empty)) {
            return Outcome::Failed;
        }
        if (!empty) {
            open.push_back(name);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- document

bool XmlNestsDeeperThan(const char* text, size_t size, int limit)
{
    Scanner s(text, size);
    size_t i = 0;
    if (s.At(0) == 0xEF && s.At(1) == 0xBB && s.At(2) == 0xBF) {
        s.utf8 = true;
    }
    bool known = s.utf8;
    if (!s.SkipSpace(i)) {
        return false;
    }
    while (s.At(i)) {
        if (s.At(i) != '<') {
            return false;
        }
        const Piece piece = Identify(s, i);
        if (piece == Piece::Element) {
            const Outcome outcome = ElementTree(s, i, limit);
            if (outcome != Outcome::Parsed) {
                return outcome == Outcome::TooDeep;
            }
        } else {
            std::string encoding;
            if (!Other(s, i, piece, &encoding)) {
                return false;
            }
            // The first declaration names the encoding the rest is read in.
            // The parser reads the name as a C string: an entity for zero ends it.
            if (!known && piece == Piece::Declaration) {
                known = true;
                const Scanner name(encoding.c_str(), std::strlen(encoding.c_str()));
                s.utf8 = !name.At(0) || name.StartsWith(0, "UTF-8", true) || name.StartsWith(0, "UTF8", true);
            }
        }
        if (!s.SkipSpace(i)) {
            return false;
        }
    }
    return false;
}

bool XmlNestsDeeperThan(const char* text, int limit)
{
    return XmlNestsDeeperThan(text, std::strlen(text), limit);
}

} // namespace Xml
} // namespace Utils
} // namespace Halvex
