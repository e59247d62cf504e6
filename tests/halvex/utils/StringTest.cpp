/*
 * Checks String from construction through editing to conversion. Copies share one buffer, and a
 * change gives the changed String another, which the tests confirm by comparing addresses as well
 * as text. Failures arrive as an Exception with a fixed message and code 0, which ThrownMessage
 * turns into a plain string for comparison. The last test changes the locale and has to put it
 * back.
 */
#include "halvex/utils/Array.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/String.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <vector>

using Halvex::Exception;
using Halvex::Utils::Array;
using Halvex::Utils::String;

namespace {

// Copies by pointer and length, so an embedded zero would not cut a piece short.
std::vector<std::string> Pieces(const Array<String>& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.Count(); ++i) {
        out.emplace_back(array[i].CStr(), array[i].Length());
    }
    return out;
}

// Runs f and returns the message of the Exception it throws, copied before the exception goes
// away. If f returns normally, the placeholder text matches no expected message and the caller's
// comparison fails.
template <class F> std::string ThrownMessage(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        EXPECT_EQ(0, e.GetCode());
        return e.GetMessage();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(String, ConstructorsFormatLikePrintf)
{
    EXPECT_EQ(String(-42), "-42");
    EXPECT_EQ(String(1.5f), "1.500000");
    EXPECT_EQ(String(true), "true");
    EXPECT_EQ(String(false), "false");
    EXPECT_EQ(String(), "");
    EXPECT_EQ(String("abcdef", 3), "abc");
    EXPECT_EQ(String(3.0e38f).Length(), 46);  // 39 digits, the point and six decimals
}

TEST(String, CopiesShareAndNeverChangeInPlace)
{
    String a("abc");
    String b = a;
    // Compares addresses: the copy uses the same buffer.
    EXPECT_EQ(a.CStr(), b.CStr());
    // b has to move to a new buffer here, since appending in the shared one would also change a.
    b += "d";
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcd");
    String c;
    c = a;
    a = "zzz";
    EXPECT_EQ(c, "abc");

    // A moved-from String reads as empty, and so do its copies.
    String moved = std::move(c);
    EXPECT_EQ(moved, "abc");
    String copy(c);
    EXPECT_EQ(copy, "");
    String assigned("x");
    // c is still in its moved-from state, so this covers assignment from it, as copy above covers
    // construction. Assigning to c afterwards makes it usable again.
    assigned = c;
    EXPECT_EQ(assigned.Length(), 0);
    c = moved;
    EXPECT_EQ(c, "abc");
}

TEST(String, EqualityAndOrdering)
{
    EXPECT_EQ(String("abc"), String("abc"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(String("abd") > String("abc"));
    EXPECT_FALSE(String("abc") < String("abc"));
    // Bytes compare as signed chars: a byte above 127 sorts before 'a'.
    EXPECT_TRUE(String("\xE9") < String("a"));
    // An embedded zero never equals the shorter C text.
    EXPECT_FALSE(String("a\0b", 3) == "a");
    // The texts differ only after the zero, so a comparison that stopped there, as strcmp does,
    // would call them equal.
    EXPECT_TRUE(String("a\0b", 3) != String("a\0c", 3));
}

TEST(String, Split)
{
    // A text with n separators gives n + 1 pieces, empty ones included: "a,,b" has two commas and
    // gives three, and an empty text gives one empty piece.
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"x", {"x"}},
        {",x", {"", "x"}},
        {"", {""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
    };
    for (const Case& c : cases) {
        Array<String> out;
        String(c.text).Split(',', out);
        EXPECT_EQ(Pieces(out), c.pieces) << c.text;
    }
    Array<String> out;
    // Split appends to the array and does not clear it, so a caller that reuses one gets the old
    // pieces first.
    out.Add("old");
    String("p,q").Split(',', out);
    EXPECT_EQ(Pieces(out), (std::vector<std::string>{"old", "p", "q"}));
}

TEST(String, TextOperations)
{
    EXPECT_EQ(String(" \ta b\r\n").Trim(), "a b");
    EXPECT_EQ(String("   ").Trim(), "");
    EXPECT_EQ(String("aBc1!").ToUpper(), "ABC1!");
    EXPECT_EQ(String("aBc1!").ToLower(), "abc1!");
    EXPECT_EQ(String("a-b-c").RemoveChar('-'), "abc");
    // The search begins at index 3 and passes over the 'c' at 2, but the result still counts from
    // the start of the text.
    EXPECT_EQ(String("abcabc").IndexOf('c', 3), 5);
    EXPECT_EQ(String("abc").IndexOf('z', 0), -1);
    EXPECT_EQ(String("ab") + String("cd"), "abcd");
    EXPECT_EQ("x" + String("y"), "xy");
}

TEST(String, SubString)
{
    EXPECT_EQ(String("abcde").SubString(2, 3), "cde");
    // Starting right at the end is allowed as long as no characters are asked for.
    EXPECT_EQ(String("abcde").SubString(5, 0), "");
    // The second argument is a count: 3 + 3 = 6 goes past the length of 5.
    EXPECT_EQ(ThrownMessage([] { String("abcde").SubString(3, 3); }), "SubString Overflow");
}

TEST(String, Conversions)
{
    // The prefix selects the base: 0x1F is 16 + 15 = 31, and 010 below is octal, so 8. Leading
    // blanks are skipped and text after the number is ignored.
    EXPECT_EQ(String("0x1F").ToInt(), 31);
    EXPECT_EQ(String("  42abc").ToInt(), 42);
    EXPECT_EQ(String("-7").ToInt(), -7);
    EXPECT_EQ(String("010").ToInt(), 8);
    EXPECT_EQ(String("ff").ToHexInt(), 255);
    EXPECT_EQ(String("0x10").ToHexInt(), 16);
    EXPECT_FLOAT_EQ(String(" 2.5x").ToFloat(), 2.5f);
    EXPECT_TRUE(String("true").ToBool());
    EXPECT_FALSE(String("false").ToBool());

    // A text without a number must throw instead of reading as 0. ToBool is stricter than the
    // numeric conversions: case matters, and the leading blank that ToInt skips makes it fail.
    struct Failure {
        const char* text;
        int conversion;  // 0 int, 1 hex, 2 float, 3 bool
        const char* message;
    } failures[] = {
        {"abc", 0, "Unable to convert string to integer"},
        {"", 0, "Unable to convert string to integer"},
        {"  ", 0, "Unable to convert string to integer"},
        {"xyz", 1, "Unable to convert string to hexadecimal integer"},
        {"a.b", 2, "Unable to convert string to float"},
        {"True", 3, "Unable to convert string to boolean"},
        {" true", 3, "Unable to convert string to boolean"},
    };
    for (const Failure& f : failures) {
        String text(f.text);
        EXPECT_EQ(ThrownMessage([&] {
                      switch (f.conversion) {
                      case 0: text.ToInt(); break;
                      case 1: text.ToHexInt(); break;
                      case 2: text.ToFloat(); break;
                      default: text.ToBool(); break;
                      }
                  }),
                  f.message)
            << f.text;
    }
}

TEST(String, NumbersUseADecimalPointInAnyLocale)
{
    // Without a locale that uses a decimal comma the checks below would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(Testing::UseCommaLocale());
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%.1f", 1.5);
    EXPECT_STREQ(formatted, "1,5");  // the locale is in force
    EXPECT_FLOAT_EQ(String("2.5").ToFloat(), 2.5f);
    EXPECT_FLOAT_EQ(String("-0.125e1").ToFloat(), -1.25f);
    EXPECT_EQ(String(1.5f), "1.500000");
    EXPECT_EQ(String(-42), "-42");
    // The locale applies to the whole process, so later tests would otherwise format and parse
    // with a comma.
    Testing::UseCLocale();
}
