#pragma once

#include "halvex/utils/Exception.h"

#include <cstdint>

namespace Halvex {
namespace Input {

// 65536 events with a read and a write index. Appending never checks the read
// index: a ring nobody drains loses its oldest unread events.
template <class Event> class EventRing {
public:
    static const int size = 65536;

    void Append(const Event& e)
    {
        events[write] = e;
        write = (write + 1) % size;
    }
    bool HasNext() const { return read != write; }
    Event Next(const char* emptyMessage)
    {
        if (read == write) {
            throw Exception(emptyMessage);
        }
        Event e = events[read];
        read = (read + 1) % size;
        return e;
    }

private:
    Event events[size];
    int32_t read = 0;
    int32_t write = 0;
};

} // namespace Input
} // namespace Halvex
