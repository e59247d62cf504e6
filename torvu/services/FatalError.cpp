#include "FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace Torvu {

namespace {

void ToStandardError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.CStr(), message.CStr());
    std::exit(1);
}

FatalErrorHandler handler = ToStandardError;

} // namespace

void FatalError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    handler(message, caption);
    // A handler that came back still must not let the program go on.
    std::exit(1);
}

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler newHandler)
{
    FatalErrorHandler old = handler;
    handler = newHandler ? newHandler : ToStandardError;
    return old;
}

} // namespace Torvu
