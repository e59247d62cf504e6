#pragma once

#include "Exception.h"
#include "String.h"

namespace Halvex {
namespace Utils {

// An exception whose message is assembled at run time. It keeps a private
// copy of the text; every copy of the exception gets a copy of its own, so
// an exception copied while being thrown never frees a text twice.
class UtilsException : public Exception {
public:
    explicit UtilsException(const String& message, int code = 0);
    UtilsException(const UtilsException& other);
    UtilsException& operator=(const UtilsException& other);
    ~UtilsException() override;

private:
    char* ownText;
};

} // namespace Utils
} // namespace Halvex
