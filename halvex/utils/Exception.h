#pragma once

#include "Object.h"

namespace Halvex {

// The framework's failure, thrown by value and caught by reference. Made from
// a literal it keeps the pointer: the text must outlive the exception.
class Exception : public Object {
public:
    explicit Exception(const char* message, int code = 0) : code(code), message(message) {}

    virtual int GetCode() const { return code; }
    virtual const char* GetMessage() const { return message; }

protected:
    int32_t code;
    const char* message;
};

} // namespace Halvex
