#include "HGMLoader.h"
#include "HSGLoader.h"
#include "ImageLoaders.h"
#include "OggLoader.h"
#include "ShaderLoaders.h"
#include "SoundBufferLoader.h"
#include "TextLoader.h"
#include "TextureLoaders.h"
#include "TrueTypeFontLoader.h"
#include "WavLoader.h"
#include "XmlLoader.h"
#include "halvex/assets/Proxy.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// The registry order decides between loaders of one type: PNG before JPEG,
// a plain 2D texture before a cube map.
void AddStandardLoaders(Proxy& proxy)
{
    proxy.AddLoader(new Loaders::PNGLoader);
    proxy.AddLoader(new Loaders::JPEGLoader);
    proxy.AddLoader(new Loaders::Texture2DLoader);
    proxy.AddLoader(new Loaders::TextureCubeLoader);
    proxy.AddLoader(new Loaders::TextLoader);
    proxy.AddLoader(new Loaders::ShaderLoader);
    proxy.AddLoader(new Loaders::ProgramLoader);
    proxy.AddLoader(new Loaders::TrueTypeFontLoader);
    proxy.AddLoader(new Loaders::HGMLoader);
    proxy.AddLoader(new Loaders::HSGLoader);
    proxy.AddLoader(new Loaders::WavLoader);
    proxy.AddLoader(new Loaders::SoundBufferLoader);
    proxy.AddLoader(new Loaders::XmlLoader);
    proxy.AddLoader(new Loaders::OggLoader);
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
