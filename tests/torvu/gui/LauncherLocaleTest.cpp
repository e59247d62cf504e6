#include "halvex/utils/String.h"
#include "torvu/gui/LauncherDialog.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using Halvex::Utils::String;

// On a desktop with a decimal comma, opening the launcher must not change
// how the script's numbers read.
TEST(LauncherLocale, NumbersKeepTheirPointAfterTheToolkitOpens)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    ASSERT_TRUE(Testing::UseCommaLocale());
    // The process itself keeps the C locale (as a program that never calls
    // setlocale does); the viewer's locale is in the environment.
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(Torvu::InitLauncherToolkit());
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_FLOAT_EQ(String("2.5").ToFloat(), 2.5f);
    EXPECT_EQ(String(1.5f), "1.500000");
}
