#pragma once

// A locale that writes numbers with a decimal comma (German), generated once
// per test process into a temporary folder with localedef, so a test can run
// code the way it runs on such a desktop.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace Testing {

// Switches the whole process to the comma locale; fails the test when it
// cannot be made (the set-up script installs Debian's locale sources).
inline bool UseCommaLocale()
{
#ifdef _WIN32
    if (!std::setlocale(LC_ALL, "German_Germany.1252")) {
        ADD_FAILURE() << "the German locale does not load";
        return false;
    }
    return true;
#else
    static const std::string folder = [] {
        char pattern[] = "/tmp/parvo-locale-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            return std::string();
        }
        const std::string command =
            std::string("localedef -i de_DE -f UTF-8 ") + made + "/de_DE.UTF-8 > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? std::string(made) : std::string();
    }();
    if (folder.empty()) {
        ADD_FAILURE() << "localedef could not make de_DE.UTF-8";
        return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        ADD_FAILURE() << "the generated locale does not load";
        return false;
    }
    return true;
#endif
}

// Back to the C locale.
inline void UseCLocale() { std::setlocale(LC_ALL, "C"); }

} // namespace Testing
