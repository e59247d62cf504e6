#pragma once

#include <cstdint>

namespace Halvex {

// Root of every polymorphic framework class. Reference counted: a new object
// starts at 1 and belongs to its creator, so a creator that only ever calls
// Release() once destroys it.
class Object {
public:
    Object() : refCount(1) {}
    virtual ~Object() {}

    void AddRef() { ++refCount; }

    void Release()
    {
        if (refCount-- == 1) {
            delete this;
        }
    }

    int32_t GetRefCount() const { return refCount; }

protected:
    int32_t refCount;
};

} // namespace Halvex
