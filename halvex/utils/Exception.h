#pragma once

#include "Object.h"

#include <exception>

namespace Halvex {

// The framework's failure, thrown by value and caught by reference. Made from
// a literal it keeps the pointer: the text must outlive the exception. It is
// a std::exception too, so a handler for the standard ones sees it with its
// message.
class Exception : public Object, public std::exception {
public:
    explicit Exception(const char* message, int code = 0) : code(code), message(message) {}

    virtual int GetCode() const { return code; }
    virtual const char* GetMessage() const { return message; }
    const char* what() const noexcept override { return GetMessage(); }

protected:
    int32_t code;
    const char* message;
};

} // namespace Halvex
