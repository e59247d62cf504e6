#pragma once

// The Windows API without its one name that clashes with ours: windows.h
// turns GetMessage into GetMessageA, which would rename Exception::GetMessage
// in some files and not others. Our code calls the A functions by name.
#include <windows.h>
#undef GetMessage
