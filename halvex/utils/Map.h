#pragma once

#include "Array.h"

namespace Halvex {
namespace Utils {

// Association kept as two side-by-side arrays in insertion order, which is the
// order every user iterates in. Look-ups are linear scans with the key's ==;
// the first equal key wins.
template <class K, class V> class Map : public Object {
public:
    // Looks the key up, appending it with a zero value when it is missing.
    V& operator[](const K& key)
    {
        int32_t index = keys.IndexOf(key);
        if (index >= 0) {
            return values[index];
        }
        values.Add(V());
        keys.Add(key);
        return values[values.Count() - 1];
    }

    bool Contains(const K& key) const { return keys.IndexOf(key) >= 0; }

    // Appends without looking for an equal key: a duplicate is never reached by look-ups.
    void Add(const K& key, const V& value)
    {
        keys.Add(key);
        values.Add(value);
    }

    int32_t Count() const { return keys.Count(); }
    const K& GetKey(int32_t i) const { return keys[i]; }
    V& GetValue(int32_t i) { return values[i]; }
    const V& GetValue(int32_t i) const { return values[i]; }

    Array<K> keys;
    Array<V> values;
};

} // namespace Utils
} // namespace Halvex
