/*
 * Checks who owns the text behind GetMessage: Exception keeps the pointer it was given, while
 * UtilsException carries text of its own. The second test follows that text through a throw, a
 * copy, an assignment and a later rethrow.
 */
#include "halvex/utils/UtilsException.h"

#include <gtest/gtest.h>

#include <exception>

using Halvex::Exception;
using Halvex::Utils::String;
using Halvex::Utils::UtilsException;

TEST(Exception, KeepsLiteralAndCode)
{
    static const char text[] = "Proxy: something";
    Exception e(text, 3);
    // Compares addresses, not characters, so the text given to Exception must outlive it.
    EXPECT_EQ(e.GetMessage(), text);
    EXPECT_EQ(e.GetCode(), 3);
    EXPECT_EQ(Exception("x").GetCode(), 0);
}

TEST(UtilsException, MessageOutlivesItsStringAndEveryCopy)
{
    std::exception_ptr saved;
    try {
        try {
            String name("Shaders/a.cg");
            throw UtilsException(String("Couldn't locate file in zip-archive: ") + name);
        } catch (const Exception&) {
            saved = std::current_exception();
            // Unwinding has already destroyed name and the joined String, so the message can no
            // longer depend on them.
            throw;
        }
    } catch (const UtilsException& first) {
        UtilsException copy = first;
        UtilsException assigned(String("other"), 1);
        assigned = copy;
        EXPECT_STREQ(copy.GetMessage(), "Couldn't locate file in zip-archive: Shaders/a.cg");
        EXPECT_STREQ(assigned.GetMessage(), copy.GetMessage());
        // Different addresses show that each exception has its own buffer.
        EXPECT_NE(assigned.GetMessage(), copy.GetMessage());
        EXPECT_EQ(assigned.GetCode(), 0);
    }
    // Rethrown by value from a saved exception, the text is still intact.
    try {
        std::rethrow_exception(saved);
    } catch (UtilsException e) {  // NOLINT: by value on purpose, to copy it
        EXPECT_STREQ(e.GetMessage(), "Couldn't locate file in zip-archive: Shaders/a.cg");
        try {
            throw e;
        } catch (const Exception& again) {
            EXPECT_STREQ(again.GetMessage(), "Couldn't locate file in zip-archive: Shaders/a.cg");
        }
    }
}
