#include "XmlLoader.h"

#include "halvex/assets/Proxy.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/UtilsException.h"

#include <tinyxml.h>

#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

Asset* XmlLoader::Load(int type, const String& name, Proxy* proxy)
{
    std::vector<char> text;
    // What the file system knows of a file it could not give (missing,
    // damaged), said after the parser's message, as the other loaders say it.
    String why;
    {
        Ref<InputStream> stream(proxy->OpenFile(name));
        const int size = stream->GetSize();
        text.assign(size + Xml::tinyXmlTerminator, 0);
        stream->Read(text.data(), 1, size);
        why = stream->GetFailure();
    }
    if (Xml::XmlNestsDeeperThan(text.data(), text.size(), Xml::maxXmlDepth)) {
        throw UtilsException(String("XML elements nested deeper than ") + String((int32_t)Xml::maxXmlDepth) +
                             " levels: " + name);
    }
    TiXmlDocument document;
    document.Parse(text.data());
    if (document.Error() || !document.RootElement()) {
        const String message = document.Error() ? document.ErrorDesc() : "Error document empty.";
        throw UtilsException(why.Length() ? message + "; " + why : message);
    }
    Xml::Element* root = new Xml::Element(nullptr);
    try {
        Xml::BuildFromTinyXml(document.RootElement(), root);
    } catch (...) {
        root->Release();
        throw;
    }
    return new WrapperAsset<Xml::Element*, AssetXml>(root);
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
