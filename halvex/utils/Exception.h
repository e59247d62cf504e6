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

// A platform call that failed: the framework's message and code as any
// failure has them, plus which call it was and the result it gave, for the
// log of whoever reports it. The call and result name are literals.
class CallException : public Exception {
public:
    CallException(const char* message, int code, const char* call, int32_t result, const char* resultName)
        : Exception(message, code), call(call), result(result), resultName(resultName)
    {
    }

    const char* GetCall() const { return call; }
    int32_t GetResult() const { return result; }
    // Null when the result has no known name.
    const char* GetResultName() const { return resultName; }

private:
    const char* call;
    int32_t result;
    const char* resultName;
};

} // namespace Halvex
