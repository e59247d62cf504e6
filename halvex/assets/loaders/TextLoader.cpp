#include "TextLoader.h"

#include "halvex/assets/TextAsset.h"

#include <cstring>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

Asset* TextLoader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    const int size = stream->GetSize();
    std::vector<char> bytes(size + 1, 0);
    stream->Read(bytes.data(), 1, size);
    // The text ends at the first zero byte, the file's or the one appended.
    return new TextAsset(String(bytes.data(), (int32_t)std::strlen(bytes.data())));
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
