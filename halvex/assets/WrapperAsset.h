#pragma once

#include "Asset.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// An asset holding one device or library object (T is a pointer to an
// Object-derived class), which it releases when it goes.
template <class T, int N> class WrapperAsset : public Asset {
public:
    explicit WrapperAsset(T object) : object(object) {}
    ~WrapperAsset() override
    {
        if (object) {
            object->Release();
        }
    }
    int GetType() override { return N; }
    T Get() const { return object; }

private:
    T object;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
