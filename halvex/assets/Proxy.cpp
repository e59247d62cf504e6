/*
 * Turns a descriptor into a cached asset by trying the loaders that accept its type against a list
 * of candidate paths until one succeeds. The typed functions go through the general Load, which
 * finds or creates the record, splits the descriptor, pushes its prefixes and flags, and gathers
 * the error text of failed attempts. A loader may request further assets while it runs, so
 * searchPrefixes and flags work as stacks: a nested load sees the entries of the loads around it.
 * Each load must therefore pop exactly its own entries before the enclosing one goes on.
 */
#include "Proxy.h"

#include "Bitmap2D.h"
#include "Font.h"
#include "Scene.h"
#include "Geometry.h"
#include "TextAsset.h"
#include "WaveData.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

namespace Halvex {
namespace Utils {
namespace Assets {

namespace {

void Hold(Object* service)
{
    if (service) {
        service->AddRef();
    }
}

void Drop(Object* service)
{
    if (service) {
        service->Release();
    }
}

// More search prefixes and flags than this in one descriptor are refused.
const int maxBraceEntries = 8;

// A descriptor split into its path and the entries of its brace group.
struct Descriptor {
    String path;
    Array<String> entries;

    explicit Descriptor(const String& text)
    {
        // "a.png{tex;$mip=0}" gives the path "a.png" and the entries "tex" and "$mip=0". Without a
        // closing brace after the opening one the whole text is the path, and anything behind the
        // closing brace is dropped.
        int open = text.IndexOf('{', 0);
        int close = open >= 0 ? text.IndexOf('}', open + 1) : -1;
        if (close < 0) {
            path = text;
            return;
        }
        path = text.SubString(0, open);
        text.SubString(open + 1, close - open - 1).Split(';', entries);
    }
};

// Pushes a descriptor's prefixes and flags for one load and pops exactly
// those when the load ends, however it ends.
class ScopedEntries {
public:
    ScopedEntries(Array<String>& prefixes, Array<Proxy::Flag>& flags, const Array<String>& entries)
        : prefixes(prefixes), flags(flags)
    {
        for (int i = 0; i < entries.Count(); ++i) {
            const String& entry = entries[i];
            if (entry.Length() == 0) {
                continue;
            }
            if (entry[0] == '$') {
                Proxy::Flag flag;
                // The first '=' ends the key, so "$mip=0" gives "mip" and "0", and "$a=b=c" gives
                // "a" and "b=c". Without '=' the value stays empty, which HasFlag still reports as
                // present.
                int equals = entry.IndexOf('=', 1);
                if (equals < 0) {
                    flag.key = entry.SubString(1, entry.Length() - 1);
                } else {
                    flag.key = entry.SubString(1, equals - 1);
                    flag.value = entry.SubString(equals + 1, entry.Length() - equals - 1);
                }
                flags.Add(flag);
                ++flagsPushed;
                prefixes.Add(entry);
            } else {
                // The path is appended directly to a prefix, so "tex" has to become "tex/" first.
                prefixes.Add(entry[entry.Length() - 1] == '/' ? entry : entry + "/");
            }
            ++prefixesPushed;
        }
    }

    ~ScopedEntries()
    {
        // Popping from the end is right because nested loads have already removed their entries by
        // now. The two counts are kept apart since an entry need not add to both arrays.
        for (int i = 0; i < prefixesPushed; ++i) {
            prefixes.RemoveAt(prefixes.Count() - 1);
        }
        for (int i = 0; i < flagsPushed; ++i) {
            flags.RemoveAt(flags.Count() - 1);
        }
    }

private:
    Array<String>& prefixes;
    Array<Proxy::Flag>& flags;
    int prefixesPushed = 0;
    int flagsPushed = 0;
};

// The cast is unchecked: a loader that accepts type N has to return a WrapperAsset with the same T
// and N. The result is borrowed from the wrapper, with no reference added.
template <class T, int N> T Unwrap(Asset* asset)
{
    return static_cast<WrapperAsset<T, N>*>(asset)->Get();
}

} // namespace

InputStream* Proxy::OpenFile(const String& name)
{
    if (!fileSystem) {
        throw UtilsException(String("Proxy: No file system to open ") + name);
    }
    return fileSystem->Open(name);
}

Proxy::Proxy(FileSystem* fileSystem, Graphics::Device* device, Sound::SoundDevice* soundDevice, Object* service)
    : fileSystem(fileSystem), device(device), service(service), soundDevice(soundDevice)
{
    Hold(fileSystem);
    Hold(device);
    Hold(service);
    Hold(soundDevice);
    // Runs last, when the services are already in place. Loaders added later through AddLoader
    // come after the standard ones and are tried after them.
    AddStandardLoaders(*this);
}

Proxy::~Proxy()
{
    // Assets go before the services, so the device and sound device are still referenced while the
    // assets made from them are released. A record whose load failed has no asset.
    for (int i = 0; i < loaders.Count(); ++i) {
        loaders[i]->Release();
    }
    for (int i = 0; i < records.Count(); ++i) {
        if (records[i]->asset) {
            records[i]->asset->Release();
        }
        delete records[i];
    }
    Drop(fileSystem);
    Drop(device);
    Drop(service);
    Drop(soundDevice);
}

void Proxy::AddLoader(Loader* loader)
{
    loaders.Add(loader);
}

// The proxy releases its services when it goes, so the setters take a reference too.
void Proxy::SetDevice(Graphics::Device* newDevice)
{
    // Taking the new reference first keeps the object alive when the same device is set again.
    Hold(newDevice);
    Drop(device);
    device = newDevice;
}

void Proxy::SetSoundDevice(Sound::SoundDevice* newDevice)
{
    Hold(newDevice);
    Drop(soundDevice);
    soundDevice = newDevice;
}

Asset* Proxy::Load(int type, const String& name, void* owner)
{
    return Load(type, nullptr, name, owner);
}

Asset* Proxy::Load(int type, InputStream* stream, const String& name, void* owner)
{
    AssetRecord* record = nullptr;
    // The whole descriptor is the key, braces included, so one path with different flags gives
    // separate assets.
    for (int i = 0; i < records.Count() && !record; ++i) {
        if (records[i]->type == type && records[i]->name == name) {
            record = records[i];
        }
    }
    if (!record) {
        // Records are allocated singly, so this pointer stays valid when nested loads add to the
        // array. After a failed load the record remains with a null asset, and the next request
        // for it tries again.
        record = new AssetRecord;
        record->name = name;
        record->type = type;
        records.Add(record);
    }
    // An owner is listed once however often it loads the asset, so a single Release clears it.
    if (record->owners.IndexOf(owner) < 0) {
        record->owners.Add(owner);
    }
    // On a cache hit a stream passed in is left unread.
    if (record->asset) {
        return record->asset;
    }

    const Descriptor descriptor(name);
    // Every candidate of a load is tried again by each load nested in it, and
    // each failure's text carries the nested one's: a damaged scene naming a
    // texture with a hundred prefixes made tens of thousands of attempts and
    // megabytes of error text. Real descriptors carry one or two entries.
    int entries = 0;
    // Empty entries push nothing and do not count. Eight are accepted; a ninth throws before
    // anything is pushed.
    for (int i = 0; i < descriptor.entries.Count(); ++i) {
        entries += descriptor.entries[i].Length() > 0;
    }
    if (entries > maxBraceEntries) {
        throw UtilsException(String("The following asset could not be loaded: ") + name + "\nProxy: more than " +
                             String(int32_t(maxBraceEntries)) + " entries between the braces\n");
    }
    Asset* asset = nullptr;
    String errors;
    {
        ScopedEntries scope(searchPrefixes, flags, descriptor.entries);
        // The loader is the outer loop: with two prefixes on the stack, one loader tries three
        // candidates before the next loader gets its turn.
        for (int l = 0; l < loaders.Count() && !asset; ++l) {
            Loader* loader = loaders[l];
            if (!loader->CanLoad(type)) {
                continue;
            }
            // Prefixes pushed by enclosing loads come first, the bare path last.
            for (int i = 0; i <= searchPrefixes.Count() && !asset; ++i) {
                const String candidate =
                    i < searchPrefixes.Count() ? searchPrefixes[i] + descriptor.path : descriptor.path;
                try {
                    asset = stream ? loader->Load(type, stream, candidate, this) : loader->Load(type, candidate, this);
                    if (!asset) {
                        // Caught just below, so a null result counts as a failed attempt and the
                        // search continues.
                        throw Exception("Loader behaved incorrectly");
                    }
                } catch (const Exception& e) {
                    errors += loader->GetName() + ": " + e.GetMessage() + "\n";
                }
            }
        }
    }
    if (!asset) {
        throw UtilsException(String("The following asset could not be loaded: ") + name + "\n" + errors);
    }
    // Release(asset, owner) finds the record by this name. The new asset's reference passes to the
    // record without an AddRef.
    asset->name = name;
    record->asset = asset;
    return asset;
}

Graphics::Texture* Proxy::LoadTexture(const String& name, void* owner)
{
    return Unwrap<Graphics::Texture*, AssetTexture>(Load(AssetTexture, name, owner));
}

Bitmap2D* Proxy::LoadBitmap2D(const String& name, void* owner)
{
    return static_cast<Bitmap2D*>(Load(AssetBitmap2D, name, owner));
}

Graphics::Texture2D* Proxy::LoadTexture2D(const String& name, void* owner)
{
    // The 2D, 3D and cube forms share one cache entry per descriptor. The kind is checked after
    // loading, so a mismatch throws but leaves the texture cached and the owner listed.
    Graphics::Texture* texture = LoadTexture(name, owner);
    if (texture->GetType() != Graphics::TextureType2D) {
        throw Exception("Proxy: The requested texture was not Texture2D");
    }
    return static_cast<Graphics::Texture2D*>(texture);
}

Graphics::Texture3D* Proxy::LoadTexture3D(const String& name, void* owner)
{
    Graphics::Texture* texture = LoadTexture(name, owner);
    if (texture->GetType() != Graphics::TextureType3D) {
        throw Exception("Proxy: The requested texture was not Texture3D");
    }
    return static_cast<Graphics::Texture3D*>(texture);
}

Graphics::TextureCube* Proxy::LoadTextureCube(const String& name, void* owner)
{
    Graphics::Texture* texture = LoadTexture(name, owner);
    if (texture->GetType() != Graphics::TextureTypeCube) {
        throw Exception("Proxy: The requested texture was not TextureCube");
    }
    return static_cast<Graphics::TextureCube*>(texture);
}

Graphics::Shader* Proxy::LoadVertexShader(const String& name, void* owner)
{
    return Unwrap<Graphics::Shader*, AssetVertexShader>(Load(AssetVertexShader, name, owner));
}

Graphics::Shader* Proxy::LoadPixelShader(const String& name, void* owner)
{
    return Unwrap<Graphics::Shader*, AssetPixelShader>(Load(AssetPixelShader, name, owner));
}

Graphics::Shader* Proxy::LoadGeometryShader(const String& name, void* owner)
{
    return Unwrap<Graphics::Shader*, AssetGeometryShader>(Load(AssetGeometryShader, name, owner));
}

Graphics::Program* Proxy::LoadProgram(const String& name, void* owner)
{
    return Unwrap<Graphics::Program*, AssetProgram>(Load(AssetProgram, name, owner));
}

Xml::Element* Proxy::LoadXml(const String& name, void* owner)
{
    return Unwrap<Xml::Element*, AssetXml>(Load(AssetXml, name, owner));
}

// Returns the text by value, unlike the pointer-returning loads, while the asset itself stays
// cached.
String Proxy::LoadText(const String& name, void* owner)
{
    return static_cast<TextAsset*>(Load(AssetText, name, owner))->text;
}

Geometry* Proxy::LoadGeometry(const String& name, void* owner)
{
    return static_cast<Geometry*>(Load(AssetGeometry, name, owner));
}

Scene* Proxy::LoadScene(const String& name, void* owner)
{
    return static_cast<Scene*>(Load(AssetScene, name, owner));
}

Font* Proxy::LoadFont(const String& name, void* owner)
{
    return static_cast<Font*>(Load(AssetFont, name, owner));
}

WaveData* Proxy::LoadWaveData(const String& name, void* owner)
{
    return static_cast<WaveData*>(Load(AssetWaveData, name, owner));
}

Sound::Buffer* Proxy::LoadSoundBuffer(const String& name, void* owner)
{
    return Unwrap<Sound::Buffer*, AssetSoundBuffer>(Load(AssetSoundBuffer, name, owner));
}

Audio::Stream* Proxy::LoadAudioStream(const String& name, void* owner)
{
    return Unwrap<Audio::Stream*, AssetAudioStream>(Load(AssetAudioStream, name, owner));
}

// Flags exist only while a load is running, so this is meant to be called from within a loader.
// Flags of enclosing loads count too.
bool Proxy::HasFlag(const String& key)
{
    for (int i = 0; i < flags.Count(); ++i) {
        if (flags[i].key == key) {
            return true;
        }
    }
    return false;
}

String Proxy::GetFlag(const String& key)
{
    // Searched from the newest, so an inner "$mip=1" overrides an outer "$mip=0" until the inner
    // load ends.
    for (int i = flags.Count() - 1; i >= 0; --i) {
        if (flags[i].key == key) {
            return flags[i].value;
        }
    }
    throw UtilsException(String("Proxy: Flag '") + key + "' required.");
}

void Proxy::Release(Asset* asset, void* owner)
{
    for (int i = 0; i < records.Count(); ++i) {
        AssetRecord* r = records[i];
        // Matched by type and name, not by pointer. The record stays even when its last owner is
        // gone.
        if (r->type == asset->GetType() && r->name == asset->name) {
            r->owners.Remove(owner);
            return;
        }
    }
}

void Proxy::ReleaseOwner(void* owner)
{
    for (int i = 0; i < records.Count(); ++i) {
        records[i]->owners.Remove(owner);
    }
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
