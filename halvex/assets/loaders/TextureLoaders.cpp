/*
 * Builds 2D and cube textures out of bitmaps that the proxy loads by path. Each loader first
 * splits the descriptor into paths, then walks them in order; the first bitmap creates the texture
 * and fixes its size and format, and SetData uploads the bitmaps one at a time. The texture stays
 * in a Ref until the finished asset takes it over.
 */
#include "TextureLoaders.h"

#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/UtilsException.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

namespace {

// The cast holds only as long as every loader for AssetBitmap2D returns a Bitmap2D.
Bitmap2D* LoadBitmap(Proxy* proxy, const String& path)
{
    return static_cast<Bitmap2D*>(proxy->Load(AssetBitmap2D, path, nullptr));
}

// Halves the size once per level but never goes below 1: for a 256x64 texture, level 7 is 2x1,
// since 64 >> 7 would be 0.
int LevelSize(int size, int level)
{
    const int s = size >> level;
    return s < 1 ? 1 : s;
}

// The index of a suffix is also the face number cast to TextureFace below, so the order here must
// match that enum.
const char* const faceSuffixes[6] = {"px", "py", "pz", "nx", "ny", "nz"};

} // namespace

Asset* Texture2DLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetTexture) {
        return nullptr;
    }
    // Both characters mark cube descriptors. They are checked before any bitmap is loaded or
    // texture created.
    if (name.IndexOf('#', 0) >= 0 || name.IndexOf('*', 0) >= 0) {
        throw UtilsException("Invalid descriptor");
    }
    Array<String> levels;
    name.Split(';', levels);
    // Released if a later bitmap fails.
    Ref<Graphics::Texture2D> texture;
    Graphics::PixelFormat format = Graphics::PixelFormatR8G8B8A8;
    for (int i = 0; i < levels.Count(); ++i) {
        Bitmap2D* bitmap = LoadBitmap(proxy, levels[i]);
        // Level 0 has to come first, because the checks of later levels compare against the
        // texture it creates.
        if (i == 0) {
            texture.Reset(proxy->GetDevice()->CreateTexture2D(bitmap->GetWidth(), bitmap->GetHeight(),
                                                              bitmap->GetPixelFormat(), false));
            format = bitmap->GetPixelFormat();
        } else {
            // SetData reads a whole level of the texture's format from the bitmap.
            const int width = LevelSize(texture->GetWidth(), i);
            const int height = LevelSize(texture->GetHeight(), i);
            if (bitmap->GetWidth() != width || bitmap->GetHeight() != height ||
                bitmap->GetPixelFormat() != format) {
                throw UtilsException(String("Invalid resolutions in bitmap: ") + levels[i] + " (mip level " +
                                     String(int32_t(i)) + " must be " + String(int32_t(width)) + "x" +
                                     String(int32_t(height)) + " in the format of level 0)");
            }
        }
        // Only a lone bitmap passes true, which has the remaining levels generated from it; listed
        // levels are uploaded as they are.
        texture->SetData(i, bitmap->GetData(), levels.Count() == 1);
    }
    return new WrapperAsset<Graphics::Texture*, AssetTexture>(texture.Take());
}

Asset* TextureCubeLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetTexture) {
        return nullptr;
    }
    Array<String> faces;
    name.Split('#', faces);
    // paths[k] holds the level paths of face k. Both descriptor forms fill it, so the upload loop
    // below need not know which one was used.
    Array<String> paths[6];
    if (faces.Count() == 1) {
        Array<String> levels;
        name.Split(';', levels);
        for (int i = 0; i < levels.Count(); ++i) {
            Array<String> parts;
            levels[i].Split('*', parts);
            // Each level needs its own '*', so "sky*.png;low.png" fails at its second level.
            if (parts.Count() != 2) {
                throw UtilsException("Wildchar (*) not found in filename");
            }
            // For "sky*.png;low*.png", paths[0] becomes "skypx.png", "lowpx.png" and paths[3]
            // becomes "skynx.png", "lownx.png".
            for (int k = 0; k < 6; ++k) {
                paths[k].Add(parts[0] + faceSuffixes[k] + parts[1]);
            }
        }
    } else if (faces.Count() == 6) {
        for (int k = 0; k < 6; ++k) {
            faces[k].Split(';', paths[k]);
        }
    } else {
        throw UtilsException("Invalid number of faces specified in the descriptor. (Must be 6 faces)");
    }

    // Released if a later bitmap fails.
    Ref<Graphics::TextureCube> texture;
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < paths[k].Count(); ++i) {
            Bitmap2D* bitmap = LoadBitmap(proxy, paths[k][i]);
            if (bitmap->GetWidth() != bitmap->GetHeight()) {
                throw UtilsException(String("Invalid resolutions in bitmap: ") + paths[k][i] +
                                     " (Width and height must be equal)");
            }
            // Created once, by the first bitmap of the first face; the other faces share its size
            // and pixel format.
            if (!texture) {
                texture.Reset(
                    proxy->GetDevice()->CreateTextureCube(bitmap->GetWidth(), bitmap->GetPixelFormat(), false));
            } else if (bitmap->GetWidth() != texture->GetSize()) {
                throw UtilsException(String("Invalid resolutions in bitmap: ") + paths[k][i] +
                                     " (All bitmaps must have equal resolutions)");
            }
            texture->SetData(Graphics::TextureFace(k), i, bitmap->GetData(), paths[k].Count() == 1);
        }
    }
    return new WrapperAsset<Graphics::Texture*, AssetTexture>(texture.Take());
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
