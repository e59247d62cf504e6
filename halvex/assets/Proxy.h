#pragma once

#include "Asset.h"
#include "Loader.h"
#include "WrapperAsset.h"
#include "halvex/graphics/Device.h"
#include "halvex/sound/SoundDevice.h"
#include "halvex/utils/Array.h"
#include "halvex/utils/Element.h"
#include "halvex/utils/FileSystem.h"
#include "halvex/utils/Stream.h"

namespace Halvex {
namespace Utils {
namespace Assets {

class WaveData;
class Geometry;
class Font;
class Bitmap2D;
class Scene;

// The one way to file-backed resources: assets are requested by type number and
// descriptor, "path{prefix;$flag=value;...}", and cached by (type, descriptor)
// for the proxy's life. Loaders run in registry order over the search prefixes.
//
// References: a cached asset has exactly one reference, the proxy's, dropped
// when the proxy goes. Load hands out borrowed pointers; nothing but the
// proxy's destructor ever calls Release on a cached asset. Owner tokens are
// bookkeeping only: Release(asset, owner) and ReleaseOwner never free an
// asset. A holder that outlives the proxy takes its own reference.
class Proxy : public Object {
public:
    struct AssetRecord {
        String name;
        int32_t type = 0;
        Array<void*> owners;
        Asset* asset = nullptr;
    };
    struct Flag {
        String key;
        String value;
    };

    // Takes one reference on each service given; registers the standard loaders.
    Proxy(FileSystem* fileSystem, Graphics::Device* device, Sound::SoundDevice* soundDevice, Object* service);
    ~Proxy() override;
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    // The proxy owns the loader.
    void AddLoader(Loader* loader);

    FileSystem* GetFileSystem() { return fileSystem; }
    // Opens a file for a loader; without a file system that is the load's
    // failure ("Proxy: No file system to open " + name), gathered like any other.
    InputStream* OpenFile(const String& name);
    Graphics::Device* GetDevice() { return device; }
    void SetDevice(Graphics::Device* newDevice);
    Sound::SoundDevice* GetSoundDevice() { return soundDevice; }
    void SetSoundDevice(Sound::SoundDevice* newDevice);

    Asset* Load(int type, const String& name, void* owner);
    // With a stream, each loader is called through its stream form with it.
    Asset* Load(int type, InputStream* stream, const String& name, void* owner);

    Bitmap2D* LoadBitmap2D(const String& name, void* owner);
    Graphics::Texture* LoadTexture(const String& name, void* owner);
    Graphics::Texture2D* LoadTexture2D(const String& name, void* owner);
    Graphics::Texture3D* LoadTexture3D(const String& name, void* owner);
    Graphics::TextureCube* LoadTextureCube(const String& name, void* owner);
    Graphics::Shader* LoadVertexShader(const String& name, void* owner);
    Graphics::Shader* LoadPixelShader(const String& name, void* owner);
    Graphics::Shader* LoadGeometryShader(const String& name, void* owner);
    Graphics::Program* LoadProgram(const String& name, void* owner);
    Xml::Element* LoadXml(const String& name, void* owner);
    String LoadText(const String& name, void* owner);
    Geometry* LoadGeometry(const String& name, void* owner);
    Scene* LoadScene(const String& name, void* owner);
    Font* LoadFont(const String& name, void* owner);
    WaveData* LoadWaveData(const String& name, void* owner);
    Sound::Buffer* LoadSoundBuffer(const String& name, void* owner);
    Audio::Stream* LoadAudioStream(const String& name, void* owner);

    bool HasFlag(const String& key);
    // The newest flag with this key; throws "Proxy: Flag '<key>' required." when there is none.
    String GetFlag(const String& key);

    // Owner bookkeeping; see the class comment. (Release() is still the proxy's own.)
    using Object::Release;
    void Release(Asset* asset, void* owner);
    void ReleaseOwner(void* owner);

    // For inspection: the cache in creation order.
    int GetRecordCount() const { return records.Count(); }
    const AssetRecord* GetRecord(int index) const { return records[index]; }

private:
    Array<String> searchPrefixes;
    Array<AssetRecord*> records;
    Array<Loader*> loaders;
    FileSystem* fileSystem;
    Graphics::Device* device;
    Object* service;
    Sound::SoundDevice* soundDevice;
    Array<Flag> flags;
};

// Registers the standard loaders in their fixed order (see Proxy's constructor).
void AddStandardLoaders(Proxy& proxy);

} // namespace Assets
} // namespace Utils
} // namespace Halvex
