/*
 * Turns a WAV name into a buffer of the proxy's sound device. Load requests the same name as wave
 * data, creates a buffer of that size and format, then fills it.
 */
#include "SoundBufferLoader.h"

#include "halvex/assets/Proxy.h"
#include "halvex/assets/WaveData.h"
#include "halvex/utils/Exception.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

Asset* SoundBufferLoader::Load(int type, const String& name, Proxy* proxy)
{
    Sound::SoundDevice* device = proxy->GetSoundDevice();
    if (!device) {
        throw Exception("No SoundDevice is set for this proxy");
    }
    // The wave data stays cached in the proxy.
    WaveData* wave = static_cast<WaveData*>(proxy->Load(AssetWaveData, name, nullptr));
    Sound::Buffer* buffer =
        device->CreateBuffer(wave->GetSize(), wave->GetChannels(), wave->GetBitsPerSample(), wave->GetFrequency());
    // No asset owns the buffer yet, so a failing SetData must release it here before the exception
    // goes on.
    try {
        buffer->SetData(wave->GetData(), 0, wave->GetSize());
    } catch (...) {
        buffer->Release();
        throw;
    }
    return new WrapperAsset<Sound::Buffer*, AssetSoundBuffer>(buffer);
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
