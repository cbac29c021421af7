// The Win32 services the module calls. On Windows they are the system's own;
// elsewhere a stand-in of ours provides the same names and behaviour.
#pragma once

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include <commdlg.h>
#else
#include "host/linux_win32/windows_subset.hpp"
#endif
