/*
 * Creates, fills and samples the OpenGL device's 2D and cube textures. A constructor allocates
 * level 0 without data, SetData specifies a level anew through Upload, and GetSurface makes a
 * level's surface on first request and keeps it until the texture is destroyed. PrepareSampling
 * writes a sampler's settings into the texture and returns its name for the caller to bind. The
 * other methods that bind a texture leave it bound on the active unit. Apart from the destructors,
 * the code expects the device's context to be current already.
 */
#include "GLTextures.h"

#include "GLDevice.h"
#include "GLFunctions.h"
#include "GLSamplerState.h"
#include "halvex/utils/Exception.h"

namespace Halvex {
namespace Graphics {

namespace {

// A cube map is complete only when all six faces have the same size and format, so each face must
// appear here once.
const GLenum cubeAllocationOrder[6] = {
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// The size of a mip level: halved per level, rounded down, and never below 1. A 256x64 texture has
// 2x1 at level 7, as 64 >> 7 is 0. The level must not be negative or reach the width of int, where
// the shift is undefined.
int Shifted(int size, int level)
{
    int s = size >> level;
    return s < 1 ? 1 : s;
}

// Specifies one whole level of the texture already bound; target is the texture's target or a
// single cube face. Null data allocates the level with undefined contents.
void Upload(GLenum target, const GLFormat& format, PixelFormat pixelFormat, int level, int width, int height,
            const void* data)
{
    if (format.compressed) {
        gl.CompressedTexImage2D(target, level, format.format, width, height, 0,
                                CompressedLevelSize(pixelFormat, width, height), data);
    } else {
        glTexImage2D(target, level, format.internalFormat, width, height, 0, format.format, format.type, data);
    }
}

} // namespace

int CompressedLevelSize(PixelFormat format, int width, int height)
{
    // Blocks cover 4x4 pixels, and a partly used one counts in full. A 10x6 level has 3 * 2 = 6
    // blocks, so 48 bytes in DXT1 and 96 otherwise; a 1x1 level still takes one block.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (format == PixelFormatDXT1 ? 8 : 16);
}

GLTexture2D::GLTexture2D(GLDevice* device, int width, int height, PixelFormat pixelFormat, bool renderable)
    : device(device), width(width), height(height), pixelFormat(pixelFormat), renderable(renderable)
{
    if (pixelFormat == PixelFormatFloatR16) {
        throw Exception("Device does not support PixelFormatFloatR16 under OpenGL", ErrorApiCall);
    }
    if (pixelFormat == PixelFormatFloatR32) {
        throw Exception("Device does not support PixelFormatFloatR32 under OpenGL", ErrorApiCall);
    }
    // Refused formats have thrown by now, before a texture name exists: the destructor doesn't run
    // for a constructor that throws, so it couldn't free one.
    format = TranslatePixelFormat(pixelFormat);
    glGenTextures(1, &name);
    glBindTexture(format.target, name);
    Upload(format.target, format, pixelFormat, 0, width, height, nullptr);
    glTexParameteri(format.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // OpenGL's default minification filter reads mipmaps, and with level 0 alone the texture would
    // be incomplete.
    glTexParameteri(format.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Pointers handed out by GetSurface end with the texture.
GLTexture2D::~GLTexture2D()
{
    for (GLSurface* s : surfaces) {
        delete s;
    }
    // glDeleteTextures acts on the current context, which may be another one at this point.
    device->MakeCurrent();
    glDeleteTextures(1, &name);
}

void GLTexture2D::SetData(int level, const void* data, bool generateMipmaps)
{
    if (pixelFormat == PixelFormatFloatR16G16B16A16) {
        throw Exception("OpenGL implementation does not support SetData() on PixelFormatFloatR16G16B16A16 textures (yet)",
                        ErrorApiCall);
    }
    if (renderable) {
        throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
    }
    glBindTexture(format.target, name);
    Upload(format.target, format, pixelFormat, level, Shifted(width, level), Shifted(height, level), data);
    if (generateMipmaps) {
        // Builds the chain from the base level, normally 0, and replaces the levels above it, so
        // this belongs with an upload of level 0.
        gl.GenerateMipmap(format.target);
    }
    glTexParameteri(format.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Mipmaps stay unread with this filter until PrepareSampling sets one that uses them.
    glTexParameteri(format.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void GLTexture2D::GenerateMipmaps()
{
    // Rectangle textures, a target some formats may have on the desktop, can't have mipmaps.
    if (format.target != GL_TEXTURE_2D) {
        throw Exception("Texture2D::GenerateMipmaps(): Unsupported pixel format", ErrorIncompatibleData);
    }
    glBindTexture(format.target, name);
    gl.GenerateMipmap(format.target);
}

Surface* GLTexture2D::GetSurface(int level)
{
    if (pixelFormat == PixelFormatLuminance8) {
        throw Exception("Can't get surfaces from PixelFormatLuminance8 textures", ErrorUnsupported);
    }
    // Guards the index into surfaces; it doesn't depend on the texture's size.
    if (level < 0 || level >= maxLevels) {
        throw Exception("GetSurface(): mip level out of range", ErrorEnumOutOfRange);
    }
    if (!surfaces[level]) {
        GLSurface* s = new GLSurface(device, GLSurface::KindTexture2D, Shifted(width, level), Shifted(height, level),
                                     pixelFormat, renderable);
        // A new GLSurface starts with texture 0 and level 0, so these must be set before it is
        // handed out.
        s->texture = name;
        s->textureTarget = format.target;
        s->level = level;
        surfaces[level] = s;
    }
    return surfaces[level];
}

GLTextureCube::GLTextureCube(GLDevice* device, int size, PixelFormat pixelFormat, bool renderable)
    : device(device), width(size), height(size), pixelFormat(pixelFormat), renderable(renderable)
{
    if (pixelFormat == PixelFormatFloatR16) {
        throw Exception("PixelFormatFloatR16 not supported (yet)", ErrorApiCall);
    }
    if (pixelFormat == PixelFormatFloatR32) {
        throw Exception("PixelFormatFloatR32 not supported (yet)", ErrorApiCall);
    }
    format = TranslatePixelFormat(pixelFormat);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    // The texture is bound as a cube map, but storage is given face by face. Filters are left to
    // SetData and PrepareSampling.
    for (GLenum face : cubeAllocationOrder) {
        Upload(face, format, pixelFormat, 0, size, size, nullptr);
    }
}

GLTextureCube::~GLTextureCube()
{
    for (auto& face : surfaces) {
        for (GLSurface* s : face) {
            delete s;
        }
    }
    device->MakeCurrent();
    if (name) {
        glDeleteTextures(1, &name);
    }
}

void GLTextureCube::SetData(TextureFace face, int level, const void* data, bool generateMipmaps)
{
    if (pixelFormat == PixelFormatFloatR16G16B16A16) {
        throw Exception("SetData() does not support PixelFormatFloatR16G16B16A16 (yet)", ErrorApiCall);
    }
    if (renderable) {
        throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
    }
    const GLenum target = TranslateTextureFace(face);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    Upload(target, format, pixelFormat, level, Shifted(width, level), Shifted(height, level), data);
    if (generateMipmaps) {
        // Works on all six faces at once, each from its own base level. When faces are uploaded
        // one after another, only the last call needs to ask for mipmaps.
        gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void GLTextureCube::GenerateMipmaps()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    gl.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
}

Surface* GLTextureCube::GetSurface(TextureFace face, int level)
{
    const GLenum target = TranslateTextureFace(face);
    if (pixelFormat == PixelFormatLuminance8) {
        throw Exception("Can't get surfaces from PixelFormatLuminance8 textures", ErrorUnsupported);
    }
    if (level < 0 || level >= maxLevels) {
        throw Exception("GetSurface(): mip level out of range", ErrorEnumOutOfRange);
    }
    // A reference to the table's slot, so the assignment below also stores the surface for later
    // calls. The face indexes the table directly, while OpenGL gets its translated value.
    GLSurface*& s = surfaces[face][level];
    if (!s) {
        s = new GLSurface(device, GLSurface::KindCubeFace, Shifted(width, level), Shifted(height, level), pixelFormat,
                          renderable);
        s->texture = name;
        s->textureTarget = target;
        s->level = level;
        s->face = face;
    }
    return s;
}

// The settings live in the texture object, not in the unit, so a texture used with two sampler
// states keeps the ones set last. A null state means linear filtering and repeat; texture itself
// must not be null, and targetOut may be.
GLuint PrepareSampling(Texture* texture, SamplerState* state, GLenum* targetOut)
{
    GLenum target;
    GLuint name;
    switch (texture->GetType()) {
    case TextureType2D: {
        GLTexture2D* t = static_cast<GLTexture2D*>(texture);
        target = t->format.target;
        name = t->name;
        break;
    }
    case TextureTypeCube: {
        GLTextureCube* t = static_cast<GLTextureCube*>(texture);
        target = GL_TEXTURE_CUBE_MAP;
        name = t->name;
        break;
    }
    default: throw Exception("SetSampler(): 3D textures not supported by this device (yet)", ErrorApiCall);
    }
#ifdef HALVEX_GLES
    const GLenum binding = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D;
#else
    const GLenum binding = target == GL_TEXTURE_CUBE_MAP         ? GL_TEXTURE_BINDING_CUBE_MAP
                           : target == GL_TEXTURE_RECTANGLE_ARB ? GL_TEXTURE_BINDING_RECTANGLE_ARB
                                                                : GL_TEXTURE_BINDING_2D;
#endif
    GLint previous = 0;
    // Remembers what the active unit has bound, so that changing the parameters here doesn't
    // disturb it; the query must match the target. The old texture is bound again below.
    glGetIntegerv(binding, &previous);
    glBindTexture(target, name);
    const GLSamplerState* s = static_cast<const GLSamplerState*>(state);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, s ? s->magFilter : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, s ? s->minFilter : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, s ? s->wrapS : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, s ? s->wrapT : GL_REPEAT);
    glBindTexture(target, previous);
    if (targetOut) {
        *targetOut = target;
    }
    return name;
}


} // namespace Graphics
} // namespace Halvex
