#pragma once

#include "Exception.h"

namespace Halvex {

// Holds one reference on a reference-counted object and drops it when the
// holder goes, however the scope ends. Made from a pointer it takes over the
// reference the caller had (a new object's first one); Share() takes a new one.
// Reading through an empty holder throws instead of crashing, so a loader that
// lost its stream fails with a message.
template <class T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    static Ref Share(T* object)
    {
        if (object) {
            object->AddRef();
        }
        return Ref(object);
    }

    Ref(const Ref& other) : object(other.object)
    {
        if (object) {
            object->AddRef();
        }
    }
    Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
    Ref& operator=(Ref other) noexcept
    {
        T* previous = object;
        object = other.object;
        other.object = previous;
        return *this;
    }
    ~Ref()
    {
        if (object) {
            object->Release();
        }
    }

    T* Get() const { return object; }
    T* operator->() const
    {
        if (!object) {
            throw Exception("Managed nullpointer access attempt");
        }
        return object;
    }
    explicit operator bool() const { return object != nullptr; }

    // Drops the reference held, if any, and takes over adopted's.
    void Reset(T* adopted = nullptr) { *this = Ref(adopted); }

    // Hands the reference to the caller, who now drops it.
    T* Take()
    {
        T* taken = object;
        object = nullptr;
        return taken;
    }

private:
    T* object = nullptr;
};

} // namespace Halvex
