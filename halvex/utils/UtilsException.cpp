/*
 * Gives each exception its own heap copy of the message text, and sets the inherited message from
 * that copy after every construction or assignment.
 */
#include "UtilsException.h"

#include <cstring>

namespace Halvex {
namespace Utils {

static char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

UtilsException::UtilsException(const String& message, int code)
    : Exception(nullptr, code), ownText(message.ToCharArray())
{
    this->message = ownText;
}

UtilsException::UtilsException(const UtilsException& other)
    : Exception(other), ownText(CopyText(other.ownText))
{
    message = ownText;
}

UtilsException& UtilsException::operator=(const UtilsException& other)
{
    if (this != &other) {
        // Copied before the old text is freed, so a failed allocation leaves this object as it
        // was.
        char* copy = CopyText(other.ownText);
        delete[] ownText;
        Exception::operator=(other);
        ownText = copy;
        message = ownText;
    }
    return *this;
}

UtilsException::~UtilsException()
{
    delete[] ownText;
}

} // namespace Utils
} // namespace Halvex
