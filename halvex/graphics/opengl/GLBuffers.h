#pragma once

// The OpenGL device's vertex and index buffers, on buffer objects.

#include "halvex/graphics/IndexBuffer.h"
#include "halvex/graphics/VertexBuffer.h"

#include "GLHeaders.h"

#include <vector>

namespace Halvex {
namespace Graphics {

class GLDevice;

// What both buffer kinds share: the buffer object, its usage and the lock.
// WebGL 2 maps no buffers: on OpenGL ES the store keeps a copy of its bytes,
// made with the buffer, which a lock hands out and an unlock hands over.
struct GLBufferStore {
    GLBufferStore(GLDevice* device, GLenum target, BufferMode mode, int size);
    ~GLBufferStore();
    void SetData(const void* data, int offset, int size);
    void* Lock(LockMode mode, int offset);
    void Unlock();

    GLDevice* device;
    GLuint name = 0;
    GLenum target;
    GLenum usage;
    int size;
    bool locked = false;
#ifdef HALVEX_GLES
    std::vector<unsigned char> copy;
    bool lockedForWriting = false;
#endif
};

class GLVertexBuffer : public VertexBuffer {
public:
    GLVertexBuffer(GLDevice* device, BufferMode mode, int size, int stride)
        : store(device, 0x8892 /* GL_ARRAY_BUFFER */, mode, size), stride(stride)
    {
    }
    void SetData(const void* data, int offset, int size) override { store.SetData(data, offset, size); }
    void* Lock(LockMode mode, int offset, int size) override { return store.Lock(mode, offset); }
    void Unlock() override { store.Unlock(); }
    int GetSize() override { return store.size; }
    int GetStride() override { return stride; }

    GLBufferStore store;
    int stride;
};

class GLIndexBuffer : public IndexBuffer {
public:
    GLIndexBuffer(GLDevice* device, BufferMode mode, int size, IndexType type)
        : store(device, 0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, mode, size),
          glType(type == IndexType16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT)
    {
    }
    void SetData(const void* data, int offset, int size) override { store.SetData(data, offset, size); }
    void* Lock(LockMode mode, int offset, int size) override { return store.Lock(mode, offset); }
    void Unlock() override { store.Unlock(); }
    int GetSize() override { return store.size; }
    IndexType GetIndexType() override { return glType == GL_UNSIGNED_SHORT ? IndexType16 : IndexType32; }

    GLBufferStore store;
    // Kept as the OpenGL type because GLDevice::DrawIndexed passes it to glDrawElements and takes
    // the index size from it: 2 bytes for GL_UNSIGNED_SHORT, 4 for GL_UNSIGNED_INT. The
    // constructor maps every index type other than IndexType16 to GL_UNSIGNED_INT.
    GLenum glType;
};

} // namespace Graphics
} // namespace Halvex
