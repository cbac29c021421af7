// The platform under the module, chosen here and nowhere else: the Win32
// services it calls (on Windows the system's own, elsewhere a stand-in of ours
// with the same names and behaviour), and how its functions meet the host.
#pragma once

#if defined(_WIN32)
#include <windows.h>
// windows.h comes first.
#include <commdlg.h>
#define ORX_EXPORT __declspec(dllexport)
#else
#include "win32_standin/windows_subset.hpp"
#define ORX_EXPORT __attribute__((visibility("default")))
#endif

// The host calls an instance's operations as 32-bit thiscall functions: the
// module's table is declared with this, and our host programs call through it.
#if defined(_WIN32) && defined(__i386__)
#define ORX_THISCALL __attribute__((thiscall))
#else
#define ORX_THISCALL
#endif
