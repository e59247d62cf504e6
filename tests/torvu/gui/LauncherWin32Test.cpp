// The Win32 dialog runner: a dialog that cannot be shown and a procedure
// that throws both reach the caller, instead of ending the program quietly
// or unwinding through the system's code.

#include "torvu/gui/LauncherWin32.h"
#include "halvex/utils/UtilsException.h"

#include <gtest/gtest.h>

#include <string>

using namespace Torvu;

namespace {

INT_PTR CALLBACK AcceptAtOnce(HWND box, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        EndDialog(box, IDOK);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ThrowAtOnce(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        throw Halvex::Utils::UtilsException("No display modes");
    }
    return FALSE;
}

std::string Failure(int resource, DialogHandler handler)
{
    try {
        RunDialog(resource, handler);
    } catch (const Halvex::Exception& e) {
        return e.GetMessage();
    }
    return "";
}

} // namespace

TEST(RunDialog, ReturnsHowTheDialogEndedOrThrowsWhyItCouldNot)
{
    EXPECT_EQ(RunDialog(201, AcceptAtOnce), IDOK);
    EXPECT_EQ(Failure(201, ThrowAtOnce), "No display modes");
    EXPECT_EQ(Failure(999, AcceptAtOnce).rfind("Unable to show the launcher dialog (error ", 0), 0u)
        << Failure(999, AcceptAtOnce);
    // A fault is not left behind for the next dialog.
    EXPECT_EQ(RunDialog(201, AcceptAtOnce), IDOK);
}
