/*
 * Keeps the bytes of a vertex or index buffer in one OpenGL buffer object, which is bound again
 * before it is written or mapped. SetData writes to it directly, while Lock hands out a pointer
 * for use until Unlock passes the bytes on. On OpenGL ES that pointer leads into a copy in main
 * memory, which SetData updates too.
 */
#include "GLBuffers.h"

#include "GLDevice.h"
#include "GLFunctions.h"
#include "GLTranslations.h"
#include "halvex/utils/Exception.h"

#include <cstdio>
#include <cstring>

namespace Halvex {
namespace Graphics {

GLBufferStore::GLBufferStore(GLDevice* device, GLenum target, BufferMode mode, int size)
    : device(device), target(target), usage(TranslateBufferMode(mode)), size(size)
{
    device->MakeCurrent();
    gl.GenBuffers(1, &name);
    gl.BindBuffer(target, name);
    gl.BufferData(target, size, nullptr, usage);
#ifdef HALVEX_GLES
    copy.assign(size_t(size), 0);
#endif
}

GLBufferStore::~GLBufferStore()
{
    if (locked) {
        // A destructor cannot throw; the buffer stays mapped and is not deleted.
        std::fprintf(stderr, "Can not delete buffer while locked\n");
        return;
    }
    device->MakeCurrent();
    gl.DeleteBuffers(1, &name);
}

void GLBufferStore::SetData(const void* data, int offset, int count)
{
#ifdef HALVEX_GLES
    const int written = count ? count : size;
    // memcpy checks no bounds. With size 100 and offset 60, at most 40 bytes pass, and size -
    // offset cannot overflow as offset + written could.
    if (offset >= 0 && written >= 0 && offset <= size && written <= size - offset && data) {
        std::memcpy(copy.data() + offset, data, size_t(written));
    }
#endif
    gl.BindBuffer(target, name);
    // Only a write of the whole buffer may re-specify the store: a shorter one
    // would shrink it under the size the buffer reports.
    if (offset == 0 && (count == 0 || count == size)) {
        gl.BufferData(target, size, data, usage);
    } else {
        gl.BufferSubData(target, offset, count ? count : size, data);
    }
}

void* GLBufferStore::Lock(LockMode mode, int offset)
{
    if (locked) {
        throw Exception("Buffer allready locked", ErrorInvalidState);
    }
    const GLenum access = TranslateLockMode(mode);
#ifdef HALVEX_GLES
    lockedForWriting = access != GL_READ_ONLY;
    locked = true;
    return copy.data() + offset;
#else
    gl.BindBuffer(target, name);
    char* mapped = static_cast<char*>(gl.MapBuffer(target, access));
    locked = true;
    return mapped + offset;
#endif
}

void GLBufferStore::Unlock()
{
#ifdef HALVEX_GLES
    // The whole copy goes up, whatever offset was locked. A read-only lock uploads nothing.
    if (lockedForWriting) {
        gl.BindBuffer(target, name);
        gl.BufferSubData(target, 0, size, copy.data());
    }
#else
    gl.BindBuffer(target, name);
    gl.UnmapBuffer(target);
#endif
    locked = false;
}

} // namespace Graphics
} // namespace Halvex
