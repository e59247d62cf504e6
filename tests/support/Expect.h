#pragma once

// Helpers shared by the suites for checking failures and owning framework objects.

#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"

#include <functional>
#include <string>

namespace Testing {

// The message of the framework exception f throws (and its code), or "(nothing thrown)".
inline std::string ThrownMessage(const std::function<void()>& f, int* code = nullptr)
{
    try {
        f();
    } catch (const Halvex::Exception& e) {
        if (code) {
            *code = e.GetCode();
        }
        return e.GetMessage();
    }
    return "(nothing thrown)";
}

// The proxy's failure message for a request, or "(loaded)".
inline std::string LoadFailure(Halvex::Utils::Assets::Proxy& proxy, int type, const std::string& name)
{
    const std::string message = ThrownMessage([&] { proxy.Load(type, name.c_str(), nullptr); });
    return message == "(nothing thrown)" ? "(loaded)" : message;
}

} // namespace Testing
