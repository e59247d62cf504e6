// The Direct3D 9 resources, in sections:
//   surfaces   D3D9Surface and its stretch copy
//   buffers    vertex and index buffers
//   textures   2D, volume and cube textures, and their data upload
//   samplers   D3D9SamplerState

#include "D3D9Resources.h"

#include "D3D9Check.h"
#include "D3D9Translations.h"
#include "halvex/utils/Exception.h"

#include <algorithm>
#include <cstring>

namespace Halvex {
namespace Graphics {

using namespace D3D9;

// ---------------------------------------------------------------- surfaces

D3D9Surface::D3D9Surface(IDirect3DDevice9* device, IDirect3DSurface9* surface, bool renderable)
    : device(device), surface(surface), renderable(renderable)
{
}

D3D9Surface::~D3D9Surface()
{
    surface->Release();
}

void D3D9Surface::Copy(Surface* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y,
                       int width, int height, FilterMode filter)
{
    D3D9Surface* from = static_cast<D3D9Surface*>(source);
    if (!from->renderable || !renderable) {
        throw Exception("Surface::Copy(): Source and destination surfaces must be renderable", ErrorInvalidState);
    }
    if (filter < 0 || filter > 2) {
        throw Exception("Surface::Copy(): Illegal filter mode enum", ErrorEnumOutOfRange);
    }
    const RECT sourceRect = {sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
    const RECT targetRect = {x, y, x + width, y + height};
    D3D9Check(device->StretchRect(from->surface, &sourceRect, surface, &targetRect, TranslateFilterMode(filter)),
              "IDirect3DDevice9::StretchRect", "Surface::Copy(): Unable to perform the copy operation",
              ErrorUnsupported);
}

int D3D9Surface::GetWidth()
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    return int(desc.Width);
}

int D3D9Surface::GetHeight()
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    return int(desc.Height);
}

// ---------------------------------------------------------------- buffers

namespace {

void CheckMode(BufferMode mode)
{
    if (mode != BufferModeStatic && mode != BufferModeDynamic && mode != BufferModeVolatile) {
        throw Exception("Invalid buffer mode enum", ErrorEnumOutOfRange);
    }
}

// A volatile buffer rewritten whole is discarded, so the driver can hand out
// fresh memory instead of waiting for the frames still reading the old.
template <typename D3DBuffer>
void Write(D3DBuffer* buffer, BufferMode mode, int bufferSize, const void* data, int offset, int size,
           const char* lockCall, const char* lockFailure)
{
    // Size 0 stands for the buffer's size; Direct3D does not check a range,
    // so one past the end is refused here rather than written.
    const int count = size == 0 ? bufferSize : size;
    if (offset < 0 || count < 0 || count > bufferSize - offset) {
        throw Exception(lockFailure);
    }
    const bool whole = offset == 0 && count == bufferSize;
    void* target = nullptr;
    HRESULT result;
    if (mode == BufferModeVolatile && whole) {
        result = buffer->Lock(0, 0, &target, D3DLOCK_DISCARD);
        offset = 0;
    } else {
        result = buffer->Lock(UINT(offset), UINT(count), &target, 0);
    }
    D3D9Check(result, lockCall, lockFailure);
    std::memcpy(target, data, size_t(count));
    buffer->Unlock();
}

} // namespace

D3D9VertexBuffer::D3D9VertexBuffer(IDirect3DDevice9* device, BufferMode mode, int size, int stride)
    : buffer(nullptr), size(size), stride(stride), locked(nullptr), mode(mode)
{
    CheckMode(mode);
    const bool volatileMode = mode == BufferModeVolatile;
    D3D9Check(device->CreateVertexBuffer(UINT(size), volatileMode ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : 0, 0,
                                         volatileMode ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &buffer, nullptr),
              "IDirect3DDevice9::CreateVertexBuffer", "Error creating vertex buffer");
}

D3D9VertexBuffer::~D3D9VertexBuffer()
{
    buffer->Release();
}

void D3D9VertexBuffer::SetData(const void* data, int offset, int length)
{
    Write(buffer, mode, size, data, offset, length, "IDirect3DVertexBuffer9::Lock", "Error locking vertex buffer");
}

void* D3D9VertexBuffer::Lock(LockMode lockMode, int offset, int length)
{
    D3D9Check(buffer->Lock(UINT(offset), UINT(length), &locked, lockMode == LockModeReadOnly ? D3DLOCK_READONLY : 0),
              "IDirect3DVertexBuffer9::Lock", "Error locking vertex buffer");
    return locked;
}

void D3D9VertexBuffer::Unlock()
{
    buffer->Unlock();
    locked = nullptr;
}

D3D9IndexBuffer::D3D9IndexBuffer(IDirect3DDevice9* device, BufferMode mode, int size, IndexType type)
    : buffer(nullptr), size(size), locked(nullptr), mode(mode), type(type)
{
    CheckMode(mode);
    const bool volatileMode = mode == BufferModeVolatile;
    D3D9Check(device->CreateIndexBuffer(UINT(size), volatileMode ? D3DUSAGE_DYNAMIC : 0,
                                        type == IndexType16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                        volatileMode ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &buffer, nullptr),
              "IDirect3DDevice9::CreateIndexBuffer", "Error creating index buffer");
}

D3D9IndexBuffer::~D3D9IndexBuffer()
{
    buffer->Release();
}

void D3D9IndexBuffer::SetData(const void* data, int offset, int length)
{
    Write(buffer, mode, size, data, offset, length, "IDirect3DIndexBuffer9::Lock", "Error locking index buffer");
}

void* D3D9IndexBuffer::Lock(LockMode lockMode, int offset, int length)
{
    D3D9Check(buffer->Lock(UINT(offset), UINT(length), &locked, lockMode == LockModeReadOnly ? D3DLOCK_READONLY : 0),
              "IDirect3DIndexBuffer9::Lock", "Error locking index buffer");
    return locked;
}

void D3D9IndexBuffer::Unlock()
{
    buffer->Unlock();
    locked = nullptr;
}

// ---------------------------------------------------------------- textures

namespace {

bool IsDepth(PixelFormat format)
{
    return format == PixelFormatDepth24Stencil8 || format == PixelFormatDepth16;
}

// Render targets have their lower levels made by the device. Other textures
// keep every level of their own, so that each can be uploaded or read as a
// surface; the levels below an uploaded one are filtered down from it, as far
// as the next level that was itself uploaded.
DWORD Usage(PixelFormat format, bool renderable)
{
    return renderable ? (IsDepth(format) ? 0 : D3DUSAGE_AUTOGENMIPMAP) | D3DUSAGE_RENDERTARGET : 0;
}

int LevelSize(int size, int level)
{
    const int s = size >> level;
    return s < 1 ? 1 : s;
}

// ---- the lower levels, box-filtered by our own code

// How a format's texels hold their channels, for filtering: bytes (8-bit
// colour and luminance), halves or floats; none for the block-compressed and
// depth formats, which are not filtered here.
enum class Channels { None, Bytes, Halves, Floats };
struct TexelLayout {
    Channels kind;
    int count;  // channels a texel
};

TexelLayout LayoutOf(PixelFormat format)
{
    switch (format) {
    case PixelFormatR8G8B8A8: return {Channels::Bytes, 4};
    case PixelFormatLuminance8: return {Channels::Bytes, 1};
    case PixelFormatFloatR16: return {Channels::Halves, 1};
    case PixelFormatFloatR32: return {Channels::Floats, 1};
    case PixelFormatFloatR16G16B16A16: return {Channels::Halves, 4};
    case PixelFormatFloatR32G32B32A32: return {Channels::Floats, 4};
    default: return {Channels::None, 0};
    }
}

float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    int exponent = (h >> 10) & 0x1f;
    uint32_t mantissa = h & 0x3ff;
    uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);  // infinity, NaN
    } else if (exponent != 0) {
        bits = sign | uint32_t(exponent + 112) << 23 | mantissa << 13;
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // A subnormal half is a normal float.
        exponent = 113;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | uint32_t(exponent) << 23 | (mantissa & 0x3ff) << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Rounded to the nearest half, ties to even; beyond the largest, infinity.
uint16_t FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffff;
    if (((bits >> 23) & 0xff) == 0xff) {
        return uint16_t(sign | 0x7c00 | (mantissa ? 0x200 : 0));
    }
    if (exponent >= 0x1f) {
        return uint16_t(sign | 0x7c00);
    }
    if (exponent <= 0) {
        if (exponent < -10) {
            return sign;
        }
        mantissa |= 0x800000;
        const int shift = 14 - exponent;
        const uint32_t half = mantissa >> shift, rest = mantissa & ((1u << shift) - 1), midpoint = 1u << (shift - 1);
        return uint16_t(sign | (half + (rest > midpoint || (rest == midpoint && (half & 1)))));
    }
    const uint32_t half = uint32_t(exponent) << 10 | mantissa >> 13, rest = mantissa & 0x1fff;
    // A carry out of the mantissa rounds up into the exponent, as it should.
    return uint16_t(sign | (half + (rest > 0x1000 || (rest == 0x1000 && (half & 1)))));
}

// A locked level: its bits and the bytes from one row, and one slice, to the next.
struct Level {
    unsigned char* bits;
    int rowPitch;
    int slicePitch;
};

// Averages each 2 x 2 (x 2) block of one level into the next; a side of
// one texel is not halved. Bytes are averaged as integers, rounding half up.
void BoxDown(const Level& from, int width, int height, int depth, const Level& to, TexelLayout layout)
{
    const int w = std::max(1, width / 2), h = std::max(1, height / 2), d = std::max(1, depth / 2);
    const int size = layout.kind == Channels::Bytes ? 1 : layout.kind == Channels::Halves ? 2 : 4;
    const int texel = size * layout.count;
    // The block's texels from its first: one more along each side longer than one.
    int taps[8] = {0};
    int count = 1;
    for (const int step : {width > 1 ? texel : 0, height > 1 ? from.rowPitch : 0, depth > 1 ? from.slicePitch : 0}) {
        if (step != 0) {
            for (int t = 0; t < count; ++t) {
                taps[count + t] = taps[t] + step;
            }
            count *= 2;
        }
    }
    const int dx = width > 1 ? texel : 0;
    for (int z = 0; z < d; ++z) {
        for (int y = 0; y < h; ++y) {
            const unsigned char* a = from.bits + size_t(z) * 2 * from.slicePitch + size_t(y) * 2 * from.rowPitch;
            unsigned char* out = to.bits + size_t(z) * to.slicePitch + size_t(y) * to.rowPitch;
            for (int x = 0; x < w; ++x, a += 2 * dx, out += texel) {
                for (int c = 0; c < layout.count; ++c) {
                    const int at = c * size;
                    if (layout.kind == Channels::Bytes) {
                        int sum = 0;
                        for (int t = 0; t < count; ++t) {
                            sum += a[at + taps[t]];
                        }
                        out[at] = static_cast<unsigned char>((sum + count / 2) / count);
                        continue;
                    }
                    float sum = 0;
                    for (int t = 0; t < count; ++t) {
                        if (layout.kind == Channels::Halves) {
                            uint16_t v;
                            std::memcpy(&v, a + at + taps[t], 2);
                            sum += HalfToFloat(v);
                        } else {
                            float v;
                            std::memcpy(&v, a + at + taps[t], 4);
                            sum += v;
                        }
                    }
                    const float mean = sum / float(count);
                    if (layout.kind == Channels::Halves) {
                        const uint16_t v = FloatToHalf(mean);
                        std::memcpy(out + at, &v, 2);
                    } else {
                        std::memcpy(out + at, &mean, 4);
                    }
                }
            }
        }
    }
}

// Box-filters the levels below `from` and above `end` of one image of a
// texture (a 2D texture, a cube face or a volume), each from the one above;
// `lock` and `unlock` reach a level of that image. False when a level could
// not be locked or the format is not filtered here.
template <class Lock, class Unlock>
bool BoxLevels(Lock lock, Unlock unlock, int width, int height, int depth, int from, int end, PixelFormat format)
{
    const TexelLayout layout = LayoutOf(format);
    if (layout.kind == Channels::None) {
        return false;
    }
    for (int level = from; level + 1 < end; ++level) {
        Level upper, lower;
        if (FAILED(lock(UINT(level), &upper, DWORD(D3DLOCK_READONLY)))) {
            return false;
        }
        if (FAILED(lock(UINT(level + 1), &lower, DWORD(0)))) {
            unlock(UINT(level));
            return false;
        }
        BoxDown(upper, LevelSize(width, level), LevelSize(height, level), LevelSize(depth, level), lower, layout);
        unlock(UINT(level + 1));
        unlock(UINT(level));
    }
    return true;
}

// The lock of a 2D level, or a cube face's, as a Level.
template <class LockRect> HRESULT LockLevel(LockRect lockRect, Level* level, DWORD flags)
{
    D3DLOCKED_RECT r;
    const HRESULT result = lockRect(&r, flags);
    if (SUCCEEDED(result)) {
        *level = {static_cast<unsigned char*>(r.pBits), r.Pitch, 0};
    }
    return result;
}

// Fills the levels below `from` and above `end` when there are any: render
// targets through the device, the others through `filter` (true when it made
// them). Asked for, a failure is an error; made only so that no level is left
// undefined, a format that cannot be filtered keeps what it has.
template <class Filter>
void MakeLowerLevels(IDirect3DBaseTexture9* texture, bool renderable, int from, int end, bool asked, Filter filter)
{
    if (renderable) {
        texture->GenerateMipSubLevels();
    } else if (from + 1 < end && !filter() && asked) {
        throw Exception("Unable to generate the mip levels");
    }
}

// The first level below `level` that was uploaded itself, else the level count.
int NextUploaded(unsigned uploaded, int level, int levels)
{
    for (int l = level + 1; l < levels; ++l) {
        if (uploaded & (1u << l)) {
            return l;
        }
    }
    return levels;
}

// The levels uploaded on purpose after `level` was: asked for mipmaps, the
// levels below it are made anew and forget theirs.
unsigned Uploaded(unsigned uploaded, int level, bool asked)
{
    if (asked) {
        uploaded &= (2u << level) - 1;
    }
    return uploaded | (1u << level);
}

D3DPOOL Pool(bool renderable)
{
    return renderable ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
}

void CheckCreation(HRESULT result, const char* call, const char* invalidCall)
{
    const char* message = "Error creating texture";
    if (result == D3DERR_INVALIDCALL) {
        message = invalidCall;
    } else if (result == D3DERR_OUTOFVIDEOMEMORY) {
        message = "Error creating texture (out of video memory)";
    } else if (result == E_OUTOFMEMORY) {
        message = "Error creating texture (out of memory)";
    }
    D3D9Check(result, call, message);
}

// Copies one level's texels into a locked rectangle, row by row at the
// locked pitch. The device keeps 8-bit colour as B, G, R, A.
void CopyLevel(const D3DLOCKED_RECT& target, const void* data, PixelFormat format, int width, int height)
{
    const int texel = BytesPerTexel(format);
    if (texel == 0) {
        throw Exception("Texture2D::SetData(): Unsupported pixel format");
    }
    const bool blocks = IsCompressed(format);
    const int rowBytes = blocks ? (width / 4) * texel : width * texel;
    const int rows = blocks ? height / 4 : height;
    const unsigned char* from = static_cast<const unsigned char*>(data);
    unsigned char* to = static_cast<unsigned char*>(target.pBits);
    for (int r = 0; r < rows; ++r, from += rowBytes, to += target.Pitch) {
        if (format == PixelFormatR8G8B8A8) {
            for (int i = 0; i < rowBytes; i += 4) {
                to[i] = from[i + 2];
                to[i + 1] = from[i + 1];
                to[i + 2] = from[i];
                to[i + 3] = from[i + 3];
            }
        } else {
            std::memcpy(to, from, size_t(rowBytes));
        }
    }
}

} // namespace

D3D9Texture2D::D3D9Texture2D(IDirect3DDevice9* device, int width, int height, PixelFormat format, bool renderable)
    : width(width), height(height), format(format), texture(nullptr), renderable(renderable), device(device)
{
    CheckCreation(device->CreateTexture(UINT(width), UINT(height), 0, Usage(format, renderable),
                                        TranslatePixelFormat(format), Pool(renderable), &texture, nullptr),
                  "IDirect3DDevice9::CreateTexture",
                  "Error creating texture (invalid call, format might be unsupported)");
}

D3D9Texture2D::~D3D9Texture2D()
{
    for (D3D9Surface* s : surfaces) {
        if (s) {
            s->Release();
        }
    }
    texture->Release();
}

void D3D9Texture2D::SetData(int level, const void* data, bool generateMipmaps)
{
    if (renderable) {
        throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
    }
    D3DLOCKED_RECT locked;
    D3D9Check(texture->LockRect(UINT(level), &locked, nullptr, 0), "IDirect3DTexture9::LockRect",
              "Error locking the texture");
    try {
        CopyLevel(locked, data, format, LevelSize(width, level), LevelSize(height, level));
    } catch (...) {
        texture->UnlockRect(UINT(level));
        throw;
    }
    texture->UnlockRect(UINT(level));
    uploadedLevels = Uploaded(uploadedLevels, level, generateMipmaps);
    MakeLevelsBelow(level, generateMipmaps);
}

void D3D9Texture2D::GenerateMipmaps()
{
    uploadedLevels &= 1u;
    MakeLevelsBelow(0, true);
}

void D3D9Texture2D::MakeLevelsBelow(int level, bool asked)
{
    IDirect3DTexture9* t = texture;
    const int end = NextUploaded(uploadedLevels, level, int(t->GetLevelCount()));
    MakeLowerLevels(texture, renderable, level, end, asked, [&] {
        return BoxLevels(
            [t](UINT l, Level* r, DWORD flags) {
                return LockLevel([&](D3DLOCKED_RECT* rect, DWORD f) { return t->LockRect(l, rect, nullptr, f); }, r, flags);
            },
            [t](UINT l) { t->UnlockRect(l); }, width, height, 1, level, end, format);
    });
}

Surface* D3D9Texture2D::GetSurface(int level)
{
    if (format == PixelFormatLuminance8) {
        throw Exception("Can't get surfaces from PixelFormatLuminance8 textures", ErrorUnsupported);
    }
    if (level < 0 || level >= 16) {
        throw Exception("GetSurface(): mip level out of range", ErrorEnumOutOfRange);
    }
    if (!surfaces[level]) {
        IDirect3DSurface9* surface = nullptr;
        D3D9Check(texture->GetSurfaceLevel(UINT(level), &surface), "IDirect3DTexture9::GetSurfaceLevel",
                  "GetSurface(): unable to create surface", ErrorUnsupported);
        surfaces[level] = new D3D9Surface(device, surface, renderable);
    }
    return surfaces[level];
}

D3D9Texture3D::D3D9Texture3D(IDirect3DDevice9* device, int width, int height, int depth, PixelFormat format,
                             bool renderable)
    : width(width), height(height), depth(depth), format(format), texture(nullptr), renderable(renderable)
{
    CheckCreation(device->CreateVolumeTexture(UINT(width), UINT(height), UINT(depth), 0, Usage(format, renderable),
                                              TranslatePixelFormat(format), Pool(renderable), &texture, nullptr),
                  "IDirect3DDevice9::CreateVolumeTexture", "Error creating texture (invalid call)");
}

D3D9Texture3D::~D3D9Texture3D()
{
    texture->Release();
}

void D3D9Texture3D::SetData(int, const void*, bool)
{
    if (renderable) {
        throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
    }
    throw Exception("3d textures SetData not implemented", ErrorUnsupported);
}

void D3D9Texture3D::GenerateMipmaps()
{
    IDirect3DVolumeTexture9* t = texture;
    const int levels = int(texture->GetLevelCount());
    MakeLowerLevels(texture, renderable, 0, levels, true, [&] {
        return BoxLevels(
            [t](UINT l, Level* level, DWORD flags) {
                D3DLOCKED_BOX box;
                const HRESULT result = t->LockBox(l, &box, nullptr, flags);
                if (SUCCEEDED(result)) {
                    *level = {static_cast<unsigned char*>(box.pBits), box.RowPitch, box.SlicePitch};
                }
                return result;
            },
            [t](UINT l) { t->UnlockBox(l); }, width, height, depth, 0, levels, format);
    });
}

Surface* D3D9Texture3D::GetSurface(int)
{
    throw Exception("Can not get surfaces from 3d-textures", ErrorUnsupported);
}

D3D9TextureCube::D3D9TextureCube(IDirect3DDevice9* device, int size, PixelFormat format, bool renderable)
    : size(size), format(format), texture(nullptr), renderable(renderable), device(device)
{
    CheckCreation(device->CreateCubeTexture(UINT(size), 0, Usage(format, renderable), TranslatePixelFormat(format),
                                            Pool(renderable), &texture, nullptr),
                  "IDirect3DDevice9::CreateCubeTexture", "Error creating texture (invalid call)");
}

D3D9TextureCube::~D3D9TextureCube()
{
    for (auto& face : surfaces) {
        for (D3D9Surface* s : face) {
            if (s) {
                s->Release();
            }
        }
    }
    texture->Release();
}

void D3D9TextureCube::SetData(TextureFace face, int level, const void* data, bool generateMipmaps)
{
    if (renderable) {
        throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
    }
    const D3DCUBEMAP_FACES d3dFace = TranslateTextureFace(face);
    D3DLOCKED_RECT locked;
    D3D9Check(texture->LockRect(d3dFace, UINT(level), &locked, nullptr, 0), "IDirect3DCubeTexture9::LockRect",
              "Error locking the texture");
    try {
        CopyLevel(locked, data, format, LevelSize(size, level), LevelSize(size, level));
    } catch (...) {
        texture->UnlockRect(d3dFace, UINT(level));
        throw;
    }
    texture->UnlockRect(d3dFace, UINT(level));
    // The six faces arrive one by one: their lower levels are made once, when
    // the cube is first bound after the uploads.
    uploadedLevels = Uploaded(uploadedLevels, level, generateMipmaps);
    pendingLevels |= 1u << level;
    mipmapsAsked = mipmapsAsked || generateMipmaps;
}

IDirect3DBaseTexture9* D3D9TextureCube::GetD3DTexture()
{
    if (pendingLevels) {
        const unsigned pending = pendingLevels;
        const bool asked = mipmapsAsked;
        pendingLevels = 0;
        mipmapsAsked = false;
        for (int level = 0; level < 16; ++level) {
            if (pending & (1u << level)) {
                MakeLevelsBelow(level, asked);
            }
        }
    }
    return texture;
}

void D3D9TextureCube::GenerateMipmaps()
{
    pendingLevels = 0;
    uploadedLevels &= 1u;
    MakeLevelsBelow(0, true);
}

void D3D9TextureCube::MakeLevelsBelow(int level, bool asked)
{
    IDirect3DCubeTexture9* t = texture;
    const int end = NextUploaded(uploadedLevels, level, int(t->GetLevelCount()));
    MakeLowerLevels(texture, renderable, level, end, asked, [&] {
        for (int face = 0; face < 6; ++face) {
            const D3DCUBEMAP_FACES f = D3DCUBEMAP_FACES(face);
            if (!BoxLevels(
                    [t, f](UINT l, Level* r, DWORD flags) {
                        return LockLevel(
                            [&](D3DLOCKED_RECT* rect, DWORD fl) { return t->LockRect(f, l, rect, nullptr, fl); }, r, flags);
                    },
                    [t, f](UINT l) { t->UnlockRect(f, l); }, size, size, 1, level, end, format)) {
                return false;
            }
        }
        return true;
    });
}

Surface* D3D9TextureCube::GetSurface(TextureFace face, int level)
{
    const D3DCUBEMAP_FACES d3dFace = TranslateTextureFace(face);
    if (level < 0 || level >= 16) {
        throw Exception("GetSurface(): mip level out of range", ErrorEnumOutOfRange);
    }
    if (!surfaces[face][level]) {
        IDirect3DSurface9* surface = nullptr;
        D3D9Check(texture->GetCubeMapSurface(d3dFace, UINT(level), &surface),
                  "IDirect3DCubeTexture9::GetCubeMapSurface", "GetSurface(): unable to get cube face surface",
                  ErrorUnsupported);
        surfaces[face][level] = new D3D9Surface(device, surface, renderable);
    }
    return surfaces[face][level];
}

IDirect3DBaseTexture9* D3DTextureOf(Texture* texture)
{
    switch (texture->GetType()) {
    case TextureType2D: return static_cast<D3D9Texture2D*>(texture)->GetD3DTexture();
    case TextureType3D: return static_cast<D3D9Texture3D*>(texture)->GetD3DTexture();
    case TextureTypeCube: return static_cast<D3D9TextureCube*>(texture)->GetD3DTexture();
    }
    return nullptr;
}

// ---------------------------------------------------------------- samplers

D3D9SamplerState::D3D9SamplerState(const SamplerStateDesc& desc)
    : addressU(TranslateAddressMode(desc.addressU)), addressV(TranslateAddressMode(desc.addressV)),
      addressW(TranslateAddressMode(desc.addressW)), magFilter(TranslateFilterMode(desc.magFilter)),
      minFilter(TranslateFilterMode(desc.minFilter)), mipFilter(TranslateFilterMode(desc.mipFilter))
{
    if (desc.magFilter == FilterModeNone || desc.minFilter == FilterModeNone) {
        throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
    }
}

} // namespace Graphics
} // namespace Halvex
