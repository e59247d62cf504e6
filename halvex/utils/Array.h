#pragma once

#include "Object.h"

#include <cstdint>
#include <utility>

namespace Halvex {
namespace Utils {

// Insertion-ordered growable array. Grows by ten places at a time and never
// shrinks except through Reserve(0). An Array of pointers never owns what
// they point to: whoever fills it says who does. Indexing is unchecked.
template <class T> class Array : public Object {
public:
    Array() : items(nullptr), count(0), capacity(0) {}

    Array(const Array& other) : Object(), items(nullptr), count(0), capacity(0)
    {
        CopyFrom(other);
    }

    Array(Array&& other) noexcept : Object(), items(other.items), count(other.count), capacity(other.capacity)
    {
        other.items = nullptr;
        other.count = other.capacity = 0;
    }

    Array& operator=(const Array& other)
    {
        if (this != &other) {
            Reserve(0);
            CopyFrom(other);
        }
        return *this;
    }

    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            delete[] items;
            items = other.items;
            count = other.count;
            capacity = other.capacity;
            other.items = nullptr;
            other.count = other.capacity = 0;
        }
        return *this;
    }

    ~Array() override { delete[] items; }

    int32_t Add(const T& value)
    {
        if (count == capacity) {
            // The value may live in this array's own block, which Reserve frees.
            T copy(value);
            Reserve(count + 10);
            items[count] = std::move(copy);
        } else {
            items[count] = value;
        }
        return count++;
    }

    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }

    T& operator[](int32_t index) { return items[index]; }
    const T& operator[](int32_t index) const { return items[index]; }

    // Reserve(0) empties the array and frees its block; any other n only grows it.
    void Reserve(int32_t n)
    {
        if (n == 0) {
            delete[] items;
            items = nullptr;
            count = capacity = 0;
            return;
        }
        if (capacity >= n) {
            return;
        }
        T* block = new T[n]();
        for (int32_t i = 0; i < count; ++i) {
            block[i] = std::move(items[i]);
        }
        delete[] items;
        items = block;
        capacity = n;
    }

    int32_t IndexOf(const T& value) const
    {
        for (int32_t i = 0; i < count; ++i) {
            if (items[i] == value) {
                return i;
            }
        }
        return -1;
    }

    T RemoveAt(int32_t index)
    {
        T removed = std::move(items[index]);
        for (int32_t i = index; i + 1 < count; ++i) {
            items[i] = std::move(items[i + 1]);
        }
        --count;
        // The vacated last place must not keep a second owner of shared data alive.
        items[count] = T();
        return removed;
    }

    void Remove(const T& value)
    {
        int32_t index = IndexOf(value);
        if (index >= 0) {
            RemoveAt(index);
        }
    }

private:
    void CopyFrom(const Array& other)
    {
        if (other.count > 0) {
            Reserve(other.capacity);
            for (int32_t i = 0; i < other.count; ++i) {
                items[i] = other.items[i];
            }
        }
        count = other.count;
    }

    T* items;
    int32_t count;
    int32_t capacity;
};

} // namespace Utils
} // namespace Halvex
