#include "FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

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

int RunGuardedCall(int (*body)(void* context), void* context)
{
    // The message is copied out first: the handler may throw, and the
    // exception it reports goes when its catch block ends.
    Halvex::Utils::String message;
    try {
        return body(context);
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "An unknown failure";
    }
    FatalError(message, "Unhandled Exception");
}

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler newHandler)
{
    FatalErrorHandler old = handler;
    handler = newHandler ? newHandler : ToStandardError;
    return old;
}

} // namespace Torvu
