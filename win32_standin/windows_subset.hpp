// The Win32 subset the effect uses, for Linux builds. Names, types, values
// and behaviour follow the Windows API as documented; only what the module
// and its host program call is here. The functions live in the shared library
// kwo_win32, which a host process loads once, as Windows keeps one user32 and
// one gdi32 per process.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(KWO_WIN32_BUILDING)
// Default visibility keeps these functions exported even if the library is compiled with
// -fvisibility=hidden; callers take the empty branch because ELF needs no import marking.
#define KWO_WIN32_API __attribute__((visibility("default")))
#else
#define KWO_WIN32_API
#endif

#define WINAPI
#define CALLBACK
#define MAX_PATH 260
// BOOL is a plain int and any nonzero value counts as true, so test results against FALSE or zero
// rather than comparing them with TRUE.
#define TRUE 1
#define FALSE 0

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using COLORREF = DWORD; // 0x00BBGGRR

using HANDLE = void*;
using HGDIOBJ = void*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
using HWND = struct HWND__*;
using HDC = struct HDC__*;
using HPEN = struct HPEN__*;
using HBRUSH = struct HBRUSH__*;
using FARPROC = void (*)();

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// All bits set, not null, so a failed file search must be compared with this value; a null check
// would let it through.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// Carries a 16-bit resource number in a pointer's place, so the result must not be dereferenced.
// The WORD cast drops higher bits: 0x12345 becomes 0x2345.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define LOWORD(l) (static_cast<WORD>(static_cast<ULONG_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<ULONG_PTR>(l) >> 16) & 0xffff))
// Widening hi to DWORD before the shift keeps a value such as 0x8000 from overflowing a signed
// int. Id 1000 with code 1 gives 0x000103E8, which LOWORD and HIWORD take apart again.
#define MAKEWPARAM(lo, hi)                                                                         \
    (static_cast<WPARAM>(static_cast<DWORD>((static_cast<WORD>(lo)) |                              \
                                            (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))))

// By Windows convention right and bottom lie just outside the area, so left 10 and right 30 span
// 20 units.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// One 64-bit count of 100-nanosecond steps since 1601, split in halves. Combine them by shifting;
// the struct is only 4-byte aligned, so do not read it through a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes first: the size is (high << 32) | low, so 5 GiB is high 1 and low
    // 0x40000000.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    // Both input and output: the starting colour when CC_RGBINIT is set, and the chosen colour
    // after OK.
    COLORREF rgbResult;
    // Points to an array of 16 colours owned by the caller, which the dialog may change.
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

// Messages and notifications.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
// Travels in the high word of WM_COMMAND's WPARAM, with the control id in the low word. Being
// zero, it leaves a click's WPARAM equal to the id alone.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;

// Buttons and combo boxes.
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// Negative, so check for it before converting a result to an unsigned index or count.
inline constexpr LRESULT CB_ERR = -1;

// Window and control styles.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x00000040;
// Button types are numbers in the low four bits, not separate flags: BS_OWNERDRAW (0xB) also
// contains 0x3, so mask with 0xF and compare for equality.
inline constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
inline constexpr DWORD BS_OWNERDRAW = 0x0000000B;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x00000003;
inline constexpr DWORD CBS_SORT = 0x00000100;
inline constexpr DWORD CBS_UPPERCASE = 0x00002000;

// Message boxes, the colour dialog, painting.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr int IDOK = 1;
inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr int PS_SOLID = 0;
inline constexpr UINT BS_SOLID = 0;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

extern "C" {
// Modules.
KWO_WIN32_API HMODULE LoadLibraryA(LPCSTR fileName);
KWO_WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Loads are counted per module, so each successful LoadLibraryA needs its own call here; the
// result is 0 for a handle that is not currently loaded.
KWO_WIN32_API BOOL FreeLibrary(HMODULE module);
// A result equal to size means the path was cut. For the five characters of "\page", size 6
// returns 5 with the whole path, while size 5 also returns 5 but leaves "\pag".
KWO_WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Message box.
KWO_WIN32_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// File search.
KWO_WIN32_API HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
KWO_WIN32_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
KWO_WIN32_API BOOL FindClose(HANDLE search);

// Dialogs and their controls.
KWO_WIN32_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                      DLGPROC dialogProc, LPARAM initParam);
KWO_WIN32_API BOOL DestroyWindow(HWND window);
KWO_WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
KWO_WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id);
KWO_WIN32_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                          LPARAM lParam);
KWO_WIN32_API HWND GetDlgItem(HWND dialog, int id);
KWO_WIN32_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Colour dialog.
KWO_WIN32_API BOOL ChooseColorA(CHOOSECOLORA* choice);

// Painting.
KWO_WIN32_API HPEN CreatePen(int style, int width, COLORREF color);
KWO_WIN32_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Returns the object previously selected; keep it and select it back before deleting the new one.
KWO_WIN32_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
KWO_WIN32_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
KWO_WIN32_API BOOL DeleteObject(HGDIOBJ object);
}
