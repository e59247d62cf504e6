#include "halvex/utils/Attribute.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Element.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Halvex::Utils::Xml;

namespace {

// The document's root element as our tree; the caller releases it.
Element* Build(const char* text)
{
    TiXmlDocument document;
    document.Parse(text);
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    Element* root = new Element(nullptr);
    BuildFromTinyXml(document.RootElement(), root);
    return root;
}

std::string Name(Node* node)
{
    return node->GetType() == Node::typeElement ? static_cast<Element*>(node)->GetName().CStr()
                                                : static_cast<Attribute*>(node)->GetName().CStr();
}

std::vector<std::string> Children(Element* e)
{
    std::vector<std::string> names;
    for (Node* n = e->GetFirstChild(); n; n = n->GetNextSibling()) {
        names.push_back((n->GetType() == Node::typeAttribute ? "@" : "") + Name(n));
    }
    return names;
}

} // namespace

TEST(Xml, AttributesComeFirstInDocumentOrder)
{
    Element* k = Build("<k b='1' a='2'><c/><d/></k>");
    EXPECT_EQ(Children(k), (std::vector<std::string>{"@b", "@a", "c", "d"}));
    Attribute* first = static_cast<Attribute*>(k->GetFirstAttribute());
    EXPECT_EQ(first->GetName(), "b");
    EXPECT_EQ(Name(first->GetNextAttribute()), "a");
    EXPECT_EQ(static_cast<Attribute*>(first->GetNextAttribute())->GetNextAttribute(), nullptr);
    EXPECT_EQ(Name(k->GetFirstChildElement()), "c");
    EXPECT_EQ(k->GetFirstChildElement()->GetParent(), k);
    EXPECT_EQ(Name(static_cast<Element*>(k->GetFirstChildElement())->GetNextSiblingElement()), "d");
    k->Release();
}

TEST(Xml, ValueIsTheFirstChildTextOnly)
{
    struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"<e><!-- note -->text</e>", ""},
        {"<e>text<child/></e>", "text"},
        {"<a x='1'><b/>hi</a>", ""},
        {"<e>one<b/>two</e>", "one"},
        {"<e/>", ""},
    };
    for (auto c : cases) {
        Element* e = Build(c.text);
        EXPECT_EQ(e->GetValue(), c.value) << c.text;
        e->Release();
    }
}

TEST(Xml, Attributes)
{
    Element* e = Build("<e empty='' x='1'><child/></e>");
    EXPECT_EQ(e->GetAttribute("missing"), "");
    EXPECT_FALSE(e->HasAttribute("missing"));
    EXPECT_EQ(e->GetAttribute("empty"), "");
    EXPECT_TRUE(e->HasAttribute("empty"));
    EXPECT_FALSE(e->HasAttribute("X"));
    e->SetAttribute("x", "2");
    EXPECT_EQ(e->GetAttribute("x"), "2");
    e->SetAttribute("late", "3");
    EXPECT_EQ(Children(e), (std::vector<std::string>{"@empty", "@x", "child", "@late"}));
    EXPECT_EQ(Name(static_cast<Attribute*>(e->GetFirstAttribute())->GetNextAttribute()), "x");
    Attribute* x = static_cast<Attribute*>(static_cast<Attribute*>(e->GetFirstAttribute())->GetNextAttribute());
    EXPECT_EQ(Name(x->GetNextAttribute()), "late");
    e->Release();
}

TEST(Xml, ChildElementByName)
{
    Element* e = Build("<e><a n='1'/><b/><a n='2'/></e>");
    EXPECT_EQ(static_cast<Element*>(e->GetChildElement("a"))->GetAttribute("n"), "1");
    EXPECT_EQ(e->GetChildElement("A"), nullptr);
    EXPECT_EQ(static_cast<Element*>(e->GetChildElement("b"))->GetFirstChildElement(), nullptr);
    e->Release();
}

namespace {

// The deepest element TinyXML opened. It links every node it started, even
// one whose parse failed, so the tree holds every level it recursed through.
int TinyXmlDepth(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(buffer.size() + Halvex::Utils::Xml::tinyXmlTerminator, 0);
    TiXmlDocument document;
    document.Parse(buffer.data());
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending = {{&document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            pending.push_back({child, depth + (child->ToElement() ? 1 : 0)});
        }
    }
    return deepest;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

} // namespace

// The scan before parsing finds the depth TinyXML itself would reach, where
// the parser's reading differs from XML's: each case hides or shows opening
// tags to a scan that reads XML rather than TinyXML.
TEST(Xml, DepthIsFoundAsTinyXmlReadsTheText)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string cases[] = {
        "<a><b><c/></b></a>",
        "<?x>" + Repeat("<a>", 8),                        // an unknown tag ends at its first '>'
        "<?xml version='1.0'?>" + Repeat("<a>", 8),
        "<!-- <a><a> -->" + Repeat("<a>", 8),
        "<a><![CDATA[<b><b>]]>" + Repeat("<c>", 8) + "</a>",
        "<a b='>'>" + Repeat("<c>", 8),                    // a '>' inside quotes
        "<a b=\"x'y\">" + Repeat("<c>", 8),
        Repeat("<a b='&#x41;'>", 8),
        "<a>" + Repeat("</a>", 5) + Repeat("<a>", 8),      // end tags that close nothing
        "</a></a>" + Repeat("<a>", 8),
        Repeat("<a>text &amp; &lt;more&gt;", 8),
        "<a>\xF0<b>" + Repeat("<c>", 8),                   // legacy text: the lead byte is one byte
        bom + "<a>\xF0<b>" + Repeat("<c>", 8),             // UTF-8: it takes three more
        bom + Repeat("<a b='\xF0'>' x='1'>", 8),           // a quote inside a UTF-8 sequence
        "<?xml version='1.0' encoding='UTF-8'?><a b='\xF0'>' x='1'>" + Repeat("<c>", 8),
        "<?xml encoding='latin1'?><a b='\xF0'>' x='1'>" + Repeat("<c>", 8),
        "<?xml encoding=''?><a>\xE2</a>" + Repeat("<c>", 8),
        "<?xml encoding='&#0;'?><a>\xE2</a></a>" + Repeat("<c>", 8),
        "<a><ab></ab></a>" + Repeat("<c>", 8),              // an end tag that only starts with the name
        "<a><b></a></b>" + Repeat("<c>", 8),
        "<a b=c>" + Repeat("<d e=f>", 8),                  // unquoted values
        "<a b=c'>" + Repeat("<d>", 8),
        "<a><1>" + Repeat("<b>", 8),                       // '<' and a digit is unknown to the parser
        "<a><_b><\x7F><\x80>" + Repeat("<c>", 8),          // names the parser takes
        Repeat("<a >", 8) + Repeat("</a >", 8),
        Repeat("<a/>", 8) + Repeat("<a>", 8),
        "<a>" + Repeat("<b/>", 20) + Repeat("<c>", 8),
        "<a>&#x" + Repeat("<b>", 8),                       // a broken entity ends the parse
        "<a>&#12x;" + Repeat("<b>", 8),
        "<a>&#x12;" + Repeat("<b>", 8),
        Repeat("<a>", 8) + "<",
        " \n\t" + Repeat("<a>", 8),
        "text" + Repeat("<a>", 8),
    };
    for (const std::string& text : cases) {
        const int depth = TinyXmlDepth(text);
        for (int limit = 0; limit <= 12; ++limit) {
            EXPECT_EQ(Halvex::Utils::Xml::XmlNestsDeeperThan(text.data(), text.size() + 4, limit), depth > limit)
                << "limit " << limit << ", TinyXML's depth " << depth << ": " << text;
        }
    }
    // The parser reads on past a zero byte stepped over inside a UTF-8 sequence.
    std::string hidden = bom + "<a>\xF0" + std::string(1, '\0') + "xy<b><c><d>";
    hidden.append(4, '\0');
    EXPECT_TRUE(Halvex::Utils::Xml::XmlNestsDeeperThan(hidden.data(), hidden.size(), 3));
    EXPECT_EQ(TinyXmlDepth(hidden.substr(0, hidden.size() - 4)), 4);
}
