#include "Loader.h"

#include "Proxy.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

namespace Halvex {
namespace Utils {
namespace Assets {

Asset* Loader::Load(int type, const String& name, Proxy* proxy)
{
    Ref<InputStream> stream(proxy->OpenFile(name));
    try {
        return Load(type, stream.Get(), name, proxy);
    } catch (const Exception& e) {
        // The loader's own message stays first; what the file system knows
        // of the file (missing, damaged) follows it.
        const String why = stream.Get() ? stream->GetFailure() : String();
        if (why.Length() == 0) {
            throw;
        }
        throw UtilsException(String(e.GetMessage()) + "; " + why, e.GetCode());
    }
}

Asset* Loader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    throw Exception("Unsupported load method");
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
