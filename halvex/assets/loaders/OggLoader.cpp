/*
 * Reads a whole file into a new[] buffer that OggStream takes over, even when its constructor
 * throws, so Load never frees the bytes itself.
 */
#include "OggLoader.h"

#include "OggStream.h"
#include "halvex/assets/Proxy.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

Asset* OggLoader::Load(int type, const String& name, Proxy* proxy)
{
    Ref<InputStream> stream(proxy->OpenFile(name));
    const int size = stream->GetSize();
    char* bytes = new char[size > 0 ? size : 1];
    stream->Read(bytes, 1, size);
    return new WrapperAsset<Audio::Stream*, AssetAudioStream>(new OggStream(bytes, size));
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
