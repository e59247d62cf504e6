#include "Loader.h"

#include "Proxy.h"
#include "halvex/utils/Exception.h"

namespace Halvex {
namespace Utils {
namespace Assets {

Asset* Loader::Load(int type, const String& name, Proxy* proxy)
{
    StreamHolder stream(proxy->OpenFile(name));
    return Load(type, stream.Get(), name, proxy);
}

Asset* Loader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    throw Exception("Unsupported load method");
}

InputStream* StreamHolder::operator->() const
{
    if (!stream) {
        throw Exception("Managed nullpointer access attempt");
    }
    return stream;
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
