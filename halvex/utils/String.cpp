// The framework's string, in sections:
//   numbers  decimal points in the C locale, whatever the process's locale
//   records  the shared, reference-counted text and its lifetime
//   text     length, conversions, searching, splitting, trimming, case
//   reading  numbers and truth values read from the text

#include "String.h"

#include "Array.h"
#include "Exception.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace Halvex {
namespace Utils {

// ---------------------------------------------------------------- numbers

// Every text format of the show writes numbers with a decimal point, whatever
// locale the process runs in (a GUI toolkit may switch LC_NUMERIC to the
// viewer's), so numbers are read and written in the C locale.
namespace {

#ifdef _WIN32
_locale_t CLocale()
{
    static const _locale_t locale = _create_locale(LC_NUMERIC, "C");
    return locale;
}

// msvcrt.dll has no float variant.
float ParseFloat(const char* text, char** end) { return (float)_strtod_l(text, end, CLocale()); }

void FormatFloat(char* buffer, size_t size, float value)
{
    _snprintf_l(buffer, size, "%f", CLocale(), (double)value);
    buffer[size - 1] = 0;
}
#else
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    return locale;
}

float ParseFloat(const char* text, char** end) { return strtof_l(text, end, CLocale()); }

void FormatFloat(char* buffer, size_t size, float value)
{
    const locale_t previous = uselocale(CLocale());
    std::snprintf(buffer, size, "%f", (double)value);
    uselocale(previous);
}
#endif

} // namespace

// ---------------------------------------------------------------- records

struct String::Record {
    int32_t refCount;
    int32_t length;
    char* bytes;
};

String::Record* String::NewRecord(int32_t length)
{
    Record* r = new Record;
    r->refCount = 1;
    r->length = length;
    try {
        r->bytes = new char[length + 1];
    } catch (...) {
        delete r;
        throw;
    }
    r->bytes[length] = 0;
    return r;
}

String::String(Record* record) : record(record) {}

// No record, like a moved-from String: it reads as the empty text. Arrays
// default-construct their whole block on each growth, and a scene of tens of
// thousands of nodes spent its load allocating a record per slot per growth.
String::String() : record(nullptr) {}

String::String(const char* text) : String(text, text ? (int32_t)std::strlen(text) : 0) {}

String::String(const char* text, int32_t byteCount) : record(NewRecord(byteCount))
{
    if (byteCount > 0) {
        std::memcpy(record->bytes, text, byteCount);
    }
}

String::String(int32_t value) : record(nullptr)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%i", (int)value);
    *this = String(buffer);
}

String::String(float value) : record(nullptr)
{
    // "%f" of a float can need up to 47 digits before the point.
    char buffer[64];
    FormatFloat(buffer, sizeof buffer, value);
    *this = String(buffer);
}

String::String(bool value) : String(value ? "true" : "false") {}

String::String(const String& other) : record(other.record)
{
    if (record) {
        ++record->refCount;
    }
}

String::String(String&& other) noexcept : record(other.record)
{
    other.record = nullptr;
}

String::~String()
{
    Drop();
}

void String::Drop()
{
    if (record && --record->refCount == 0) {
        delete[] record->bytes;
        delete record;
    }
    record = nullptr;
}

String& String::operator=(const String& other)
{
    if (record != other.record) {
        if (other.record) {
            ++other.record->refCount;
        }
        Drop();
        record = other.record;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        Drop();
        record = other.record;
        other.record = nullptr;
    }
    return *this;
}

String& String::operator=(const char* text)
{
    return *this = String(text);
}

// ---------------------------------------------------------------- text

// A moved-from String has no record; it reads as the empty text.
static const char emptyText[1] = {0};

int32_t String::Length() const { return record ? record->length : 0; }

const char* String::CStr() const { return record ? record->bytes : emptyText; }

char String::operator[](int32_t index) const { return CStr()[index]; }

char* String::ToCharArray() const
{
    int32_t length = Length();
    char* copy = new char[length + 1];
    std::memcpy(copy, CStr(), length + 1);
    return copy;
}

bool String::operator==(const String& other) const
{
    if (record == other.record) {
        return true;
    }
    return Length() == other.Length() && std::memcmp(CStr(), other.CStr(), Length()) == 0;
}

bool String::operator==(const char* text) const
{
    // Up to and including the terminator: an embedded zero byte never matches.
    int32_t length = Length();
    const char* bytes = CStr();
    for (int32_t i = 0; i <= length; ++i) {
        if (bytes[i] != text[i]) {
            return false;
        }
        if (text[i] == 0) {
            return i == length;
        }
    }
    return true;
}

bool String::operator<(const String& other) const
{
    int32_t a = Length(), b = other.Length();
    int32_t n = a < b ? a : b;
    const signed char* x = reinterpret_cast<const signed char*>(CStr());
    const signed char* y = reinterpret_cast<const signed char*>(other.CStr());
    for (int32_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i];
        }
    }
    return a < b;
}

String String::operator+(const String& other) const
{
    int32_t a = Length(), b = other.Length();
    Record* r = NewRecord(a + b);
    std::memcpy(r->bytes, CStr(), a);
    std::memcpy(r->bytes + a, other.CStr(), b);
    return String(r);
}

String& String::operator+=(const String& other)
{
    return *this = *this + other;
}

String operator+(const char* left, const String& right)
{
    return String(left) + right;
}

int32_t String::IndexOf(char byte, int32_t start) const
{
    const char* bytes = CStr();
    for (int32_t i = start < 0 ? 0 : start; i < Length(); ++i) {
        if (bytes[i] == byte) {
            return i;
        }
    }
    return -1;
}

String String::SubString(int32_t start, int32_t count) const
{
    if ((int64_t)start + count > Length()) {
        throw Exception("SubString Overflow");
    }
    return String(CStr() + start, count);
}

void String::Split(char separator, Array<String>& out) const
{
    const char* bytes = CStr();
    int32_t pieceStart = 0;
    for (int32_t i = 0; i < Length(); ++i) {
        if (bytes[i] == separator) {
            out.Add(String(bytes + pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
    }
    out.Add(String(bytes + pieceStart, Length() - pieceStart));
}

static bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

String String::Trim() const
{
    const char* bytes = CStr();
    int32_t begin = 0, end = Length();
    while (begin < end && IsWhite(bytes[begin])) {
        ++begin;
    }
    while (end > begin && IsWhite(bytes[end - 1])) {
        --end;
    }
    return String(bytes + begin, end - begin);
}

String String::ToLower() const
{
    Record* r = NewRecord(Length());
    for (int32_t i = 0; i < Length(); ++i) {
        char c = CStr()[i];
        r->bytes[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return String(r);
}

String String::ToUpper() const
{
    Record* r = NewRecord(Length());
    for (int32_t i = 0; i < Length(); ++i) {
        char c = CStr()[i];
        r->bytes[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return String(r);
}

String String::RemoveChar(char byte) const
{
    int32_t kept = 0;
    for (int32_t i = 0; i < Length(); ++i) {
        kept += CStr()[i] != byte;
    }
    Record* r = NewRecord(kept);
    char* out = r->bytes;
    for (int32_t i = 0; i < Length(); ++i) {
        if (CStr()[i] != byte) {
            *out++ = CStr()[i];
        }
    }
    return String(r);
}

// ---------------------------------------------------------------- reading

// The conversions read like the printf family's scanners: leading white space
// skipped, anything after the number ignored, out-of-range values wrapped to
// 32 bits as the scanners do.
int32_t String::ToInt() const
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(CStr(), &end, 0);
    if (end == CStr()) {
        throw Exception("Unable to convert string to integer");
    }
    return (int32_t)(uint32_t)value;
}

int32_t String::ToHexInt() const
{
    char* end = nullptr;
    unsigned long long value = std::strtoull(CStr(), &end, 16);
    if (end == CStr()) {
        throw Exception("Unable to convert string to hexadecimal integer");
    }
    return (int32_t)(uint32_t)value;
}

float String::ToFloat() const
{
    char* end = nullptr;
    float value = ParseFloat(CStr(), &end);
    if (end == CStr()) {
        throw Exception("Unable to convert string to float");
    }
    return value;
}

float String::ToDecimalFloat() const
{
    const char* p = CStr();
    const char* const stop = p + Length();
    if (p < stop && (*p == '+' || *p == '-')) {
        ++p;
    }
    int digits = 0;
    for (; p < stop && *p >= '0' && *p <= '9'; ++p) {
        ++digits;
    }
    if (p < stop && *p == '.') {
        for (++p; p < stop && *p >= '0' && *p <= '9'; ++p) {
            ++digits;
        }
    }
    bool valid = digits > 0;
    if (valid && p < stop && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < stop && (*p == '+' || *p == '-')) {
            ++p;
        }
        const char* exponent = p;
        while (p < stop && *p >= '0' && *p <= '9') {
            ++p;
        }
        valid = p > exponent;
    }
    if (!valid || p != stop) {
        throw Exception("Unable to convert string to float");
    }
    const float value = ParseFloat(CStr(), nullptr);
    if (!std::isfinite(value)) {
        throw Exception("Unable to convert string to float");
    }
    return value;
}

bool String::ToBool() const
{
    if (*this == "true") {
        return true;
    }
    if (*this == "false") {
        return false;
    }
    throw Exception("Unable to convert string to boolean");
}

} // namespace Utils
} // namespace Halvex
