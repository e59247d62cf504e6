#pragma once

// How the backends translate the contract's enumerations: a table with one
// row per value, in the enumeration's order, and a lookup that refuses any
// value outside it with the backend's message (code 4 unless given).

#include "GraphicsTypes.h"
#include "halvex/utils/Exception.h"

#include <cstddef>

namespace Halvex {
namespace Graphics {

template <class T, size_t N> T Translate(const T (&table)[N], int value, const char* message, int code = ErrorEnumOutOfRange)
{
    if (value < 0 || size_t(value) >= N) {
        throw Exception(message, code);
    }
    return table[value];
}

// The table has a row for every value of the enumeration.
#define HALVEX_TABLE_COVERS(table, count) \
    static_assert(sizeof(table) / sizeof((table)[0]) == (count), #table " must have a row for each of the " #count)

} // namespace Graphics
} // namespace Halvex
