// The launcher as the Win32 dialog resource 101, in sections:
//   state     what the dialog procedure keeps between messages
//   actions   initialisation, OK, Open NFO, Save Soundtrack
//   dialog    the procedure and LauncherWin32

#include "LauncherWin32.h"

#include "halvex/platform/Display.h"
#include "halvex/utils/UtilsException.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace Torvu {

namespace {

// ---------------------------------------------------------------- state

enum Control {
    // These numbers are how the code addresses the controls of the dialog resource, so both must
    // change together.
    BackendCombo = 1001,
    ResolutionCombo = 1002,
    AspectCombo = 1003,
    AntialiasingCombo = 1004,
    FullscreenCheck = 1005,
    VerticalSyncCheck = 1006,
    MuteCheck = 1007,
    // Button numbers arrive in WM_COMMAND beside IDOK and IDCANCEL, which are 1 and 2, so these
    // must differ from them.
    OpenNfoButton = 3,
    SaveSoundtrackButton = 4,
};

// The constructor of LauncherWin32 sets the request before the dialog runs, Confirm fills in
// settings and window, and the constructor reads them afterwards. A null window means that nothing
// was confirmed.
struct DialogState {
    const LauncherRequest* request = nullptr;
    LauncherModel model;
    LauncherModel::Settings settings;
    Halvex::Win32Window* window = nullptr;
};

// One instance for the process, because the dialog procedure is given no pointer of its own; two
// launcher dialogs could not run side by side.
DialogState dialog;

HICON ProgramIcon()
{
    // Icons loaded this way are shared by the system and need no destroying, so calling this
    // repeatedly leaks nothing.
    return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
}

// ---------------------------------------------------------------- actions

void Fill(HWND box, int control, const std::vector<Halvex::Utils::String>& items, int selected)
{
    for (const Halvex::Utils::String& item : items) {
        SendDlgItemMessageA(box, control, CB_ADDSTRING, 0, LPARAM(item.CStr()));
    }
    SendDlgItemMessageA(box, control, CB_SETCURSEL, WPARAM(selected), 0);
}

// Runs on WM_INITDIALOG, when the controls exist but the dialog is not yet visible. The model is
// built before the lists are filled from it.
void Initialise(HWND box)
{
    SendMessageA(box, WM_SETICON, ICON_BIG, LPARAM(ProgramIcon()));
    SendMessageA(box, WM_SETICON, ICON_SMALL, LPARAM(ProgramIcon()));
    SetWindowTextA(box, dialog.request->title.CStr());

    Halvex::Utils::Array<Halvex::Utils::Vector2t<int>> modes;
    int screenWidth = 0, screenHeight = 0;
    Halvex::GetDisplayModes(modes, &screenWidth, &screenHeight);
    dialog.model.Build(modes, screenWidth, screenHeight);
    const LauncherModel::Choice pre = dialog.model.Preselection();

    Fill(box, BackendCombo, dialog.model.Texts(LauncherModel::Backends), pre.backendIndex);
    Fill(box, ResolutionCombo, dialog.model.Texts(LauncherModel::Resolutions), pre.resolutionIndex);
    Fill(box, AspectCombo, dialog.model.Texts(LauncherModel::Aspects), pre.aspectIndex);
    Fill(box, AntialiasingCombo, dialog.model.Texts(LauncherModel::Antialiasing), pre.antialiasingIndex);
    CheckDlgButton(box, FullscreenCheck, pre.fullscreen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(box, VerticalSyncCheck, pre.verticalSync ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(box, MuteCheck, pre.mute ? BST_CHECKED : BST_UNCHECKED);
}

int Selected(HWND box, int control)
{
    // Gives -1 when nothing is selected.
    return int(SendDlgItemMessageA(box, control, CB_GETCURSEL, 0, 0));
}

// Reads the controls while they still exist, and makes the window before ending the dialog. If
// making it throws, EndDialog is not reached here; GuardedProcedure catches the exception and ends
// the dialog itself.
void Confirm(HWND box)
{
    LauncherModel::Choice choice;
    choice.backendIndex = Selected(box, BackendCombo);
    choice.resolutionIndex = Selected(box, ResolutionCombo);
    choice.aspectIndex = Selected(box, AspectCombo);
    choice.antialiasingIndex = Selected(box, AntialiasingCombo);
    choice.fullscreen = IsDlgButtonChecked(box, FullscreenCheck) == BST_CHECKED;
    choice.verticalSync = IsDlgButtonChecked(box, VerticalSyncCheck) == BST_CHECKED;
    choice.mute = IsDlgButtonChecked(box, MuteCheck) == BST_CHECKED;
    dialog.settings = dialog.model.Confirm(choice);
    dialog.window =
        new Halvex::Win32Window(dialog.settings.width, dialog.settings.height, dialog.request->title, false);
    dialog.window->SetIcons(ProgramIcon());
    // Only marks the dialog as finished; DialogBoxParamA returns after the procedure has.
    EndDialog(box, IDOK);
}

// The information file is named by the script and opened from the working
// folder, not from the data archive.
void OpenNfo()
{
    ShellExecuteA(nullptr, "open", dialog.request->nfo.CStr(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SaveSoundtrack(HWND box)
{
    // The buffer both offers the file name and receives the chosen path. It starts zeroed and at
    // most 259 characters are copied, so even a longer name stays terminated.
    char path[260] = {};
    std::strncpy(path, dialog.request->soundtrack.CStr(), sizeof(path) - 1);
    OPENFILENAMEA save = {};
    save.lStructSize = sizeof(save);
    save.hwndOwner = box;
    // The filter is a list of pairs, a label and a pattern, ended by an empty string; the
    // literal's own terminator supplies the second closing zero.
    save.lpstrFilter = "Soundtracks (.ogg)\0*.ogg\0";
    save.nFilterIndex = 1;
    save.lpstrFile = path;
    save.nMaxFile = sizeof(path);
    save.lpstrTitle = "Save Soundtrack";
    save.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // False covers cancelling as well as a failed dialog, and in both cases nothing is written.
    if (!GetSaveFileNameA(&save)) {
        return;
    }
    WriteSoundtrack(*dialog.request, path);
}

// ---------------------------------------------------------------- dialog

INT_PTR CALLBACK DialogProcedure(HWND box, UINT message, WPARAM first, LPARAM)
{
    // TRUE tells the system that a message was handled, FALSE leaves it to the default handling.
    // Return and Escape arrive as IDOK and IDCANCEL, just like the buttons.
    switch (message) {
    case WM_INITDIALOG:
        Initialise(box);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(first)) {
        case IDOK: Confirm(box); return TRUE;
        case IDCANCEL: EndDialog(box, IDCANCEL); return TRUE;
        case OpenNfoButton: OpenNfo(); return TRUE;
        case SaveSoundtrackButton: SaveSoundtrack(box); return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(box, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// What the dialog being run was given, and what its procedure threw.
struct Running {
    DialogHandler handler = nullptr;
    std::exception_ptr fault;
};

// Kept outside any function because the system calls GuardedProcedure without a way back to the
// caller of RunDialog.
Running running;

// An exception must not unwind through the system's dialog code: it ends
// the dialog and is thrown again once the dialog has returned.
INT_PTR CALLBACK GuardedProcedure(HWND box, UINT message, WPARAM first, LPARAM second)
{
    try {
        return running.handler(box, message, first, second);
    } catch (const Halvex::Exception&) {
        // The engine's own exceptions are kept as they are; the two handlers below wrap the others
        // in engine types, so callers need to know only those.
        running.fault = std::current_exception();
    } catch (const std::exception& e) {
        running.fault = std::make_exception_ptr(Halvex::Utils::UtilsException(e.what()));
    } catch (...) {
        running.fault = std::make_exception_ptr(Halvex::Exception("Unknown failure in the launcher dialog"));
    }
    EndDialog(box, IDABORT);
    return TRUE;
}

} // namespace

// Runs a dialog resource with the given handler and returns the value it was ended with. Handlers
// must not end a dialog with 0 or -1, since both are taken as failure to show it.
INT_PTR RunDialog(int resource, DialogHandler handler)
{
    running = Running();
    running.handler = handler;
    // Cleared so that the message below cannot report an error left over from an earlier call.
    SetLastError(0);
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), nullptr, GuardedProcedure, 0);
    // Read at once, before another system call can replace it.
    const DWORD error = GetLastError();
    std::exception_ptr fault = running.fault;
    // The exception is copied out first, then the shared state is reset, so it neither keeps the
    // exception alive nor leaves a stale handler behind when the rethrow leaves this function.
    running = Running();
    if (fault) {
        std::rethrow_exception(fault);
    }
    if (result == -1 || result == 0) {
        char message[96];
        std::snprintf(message, sizeof(message), "Unable to show the launcher dialog (error %lu)",
                      static_cast<unsigned long>(error));
        throw Halvex::Utils::UtilsException(message);
    }
    return result;
}

// Returns only with a confirmed choice. An exception from the dialog passes through to the caller,
// while cancelling ends the process with code 0.
LauncherWin32::LauncherWin32(const LauncherRequest& request)
{
    dialog.request = &request;
    const INT_PTR result = RunDialog(101, DialogProcedure);
    if (result != IDOK || !dialog.window) {
        std::exit(0);
    }
    // The reference made in Confirm passes to this object, whose destructor releases it.
    window = dialog.window;
    width = dialog.settings.width;
    height = dialog.settings.height;
    aspect = dialog.settings.aspect;
    muted = dialog.settings.muted;
    options = dialog.settings.options;
    multisampleCount = dialog.settings.multisampleCount;
    backend = dialog.settings.backend;
}

LauncherWin32::~LauncherWin32()
{
    window->Release();
}

bool InitLauncherToolkit()
{
    // The system's dialogs need no preparation here, so this cannot fail.
    return true;
}

Launcher* ShowLauncherDialog(const LauncherRequest& request)
{
    // The caller owns the launcher; the request has to last only until this returns.
    return new LauncherWin32(request);
}

} // namespace Torvu
