#include "halvex/utils/Attribute.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Element.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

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
