#pragma once

#include <cstdint>

namespace Halvex {
namespace Utils {

template <class T> class Array;

// Immutable 8-bit text. Copies share one reference-counted record; every
// operation that yields different text builds a new record, so a String
// never changes under another holder's feet. Not thread-safe.
class String {
public:
    String();
    String(const char* text);
    String(const char* text, int32_t byteCount);
    explicit String(int32_t value);
    explicit String(float value);
    explicit String(bool value);
    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);

    int32_t Length() const;
    const char* CStr() const;
    char operator[](int32_t index) const;
    // A new heap copy with terminator, owned and freed (delete[]) by the caller.
    char* ToCharArray() const;

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const String& other) const;
    bool operator>(const String& other) const { return other < *this; }

    String operator+(const String& other) const;
    String& operator+=(const String& other);

    int32_t IndexOf(char byte, int32_t start = 0) const;
    String SubString(int32_t start, int32_t count) const;
    void Split(char separator, Array<String>& out) const;
    String Trim() const;
    String ToLower() const;
    String ToUpper() const;
    String RemoveChar(char byte) const;

    int32_t ToInt() const;
    int32_t ToHexInt() const;
    float ToFloat() const;
    // A decimal number and nothing else (sign, digits, point, exponent),
    // finite as a float; otherwise "Unable to convert string to float".
    // For text an author writes, where ToFloat's leniency would hide typos.
    float ToDecimalFloat() const;
    bool ToBool() const;

private:
    struct Record;
    explicit String(Record* record);
    static Record* NewRecord(int32_t length);
    void Drop();

    Record* record;
};

String operator+(const char* left, const String& right);

} // namespace Utils
} // namespace Halvex
