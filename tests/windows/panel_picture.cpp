// panel_picture MODULE OUTPUT.png: opens the module's configuration panel in a
// host window, as a host shows it, with the first model of the list chosen,
// and writes a picture of the host window's inside as the system draws it.
//
// Every window paints itself into the picture through its own drawing code
// (WM_PRINT), children over their parent, so no display is needed: under Wine
// the null graphics driver does.
#include "client/effect_client.hpp"
#include "client/png_frame.hpp"

// After the Win32 names it takes its styles from.
#include "resources/config_panel.hpp"

#include <cstdio>

namespace {

using kwo_client::Frame;
using kwo_client::writeFramePng;

constexpr char kHostClass[] = "OrxPanelPictureHost";
constexpr int kModelList = orx_dialog::IDC_MODEL_LIST;
constexpr int kMargin = 8;

// A window and its visible children, in their stacking order, with the
// window's top left corner at (x, y) of the picture. Each window paints into
// a bitmap of its own size first: controls clip their painting to where they
// think they are on the device.
void printTree(HWND window, HDC picture, int x, int y) {
    RECT client{};
    GetClientRect(window, &client);
    HDC own = CreateCompatibleDC(picture);
    HBITMAP bitmap = CreateCompatibleBitmap(picture, client.right, client.bottom);
    HGDIOBJ old = SelectObject(own, bitmap);
    SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(own), PRF_ERASEBKGND | PRF_CLIENT);
    BitBlt(picture, x, y, client.right, client.bottom, own, 0, 0, SRCCOPY);
    SelectObject(own, old);
    DeleteObject(bitmap);
    DeleteDC(own);
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child != nullptr;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child)) {
            continue;
        }
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        printTree(child, picture, x + place.left, y + place.top);
    }
}

Frame pictureOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    Frame picture;
    picture.width = client.right;
    picture.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        printTree(window, memory, 0, 0);
        GdiFlush();
        // The words of a 32-bit DIB are 0x00RRGGBB, as a frame's are.
        const auto* words = static_cast<const std::uint32_t*>(bits);
        picture.pixels.assign(words, words + static_cast<std::size_t>(picture.width) *
                                                 static_cast<std::size_t>(picture.height));
        for (std::uint32_t& pixel : picture.pixels) {
            pixel &= 0x00FFFFFF;
        }
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: panel_picture MODULE OUTPUT.png\n");
        return 2;
    }
    kwo_client::Module module(argv[1]);
    if (!module.ok()) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    kwo_client::Effect effect = module.newEffect();

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kHostClass;
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, kHostClass, "3D effect", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    HWND panel = effect.openConfigPanel(module.handle(), host);
    if (panel == nullptr) {
        std::fprintf(stderr, "the module opened no panel\n");
        return 1;
    }
    // The first model of the list, chosen as a user would.
    SendDlgItemMessageA(panel, kModelList, CB_SETCURSEL, 0, 0);
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(kModelList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel, kModelList)));

    // The host's inside: the panel with a margin around it.
    RECT panelSize{};
    GetWindowRect(panel, &panelSize);
    RECT outer{0, 0, panelSize.right - panelSize.left + 2 * kMargin,
               panelSize.bottom - panelSize.top + 2 * kMargin};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(host, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(panel, nullptr, kMargin, kMargin, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(panel, SW_SHOW);
    ShowWindow(host, SW_SHOW);

    const Frame picture = pictureOf(host);
    DestroyWindow(panel);
    DestroyWindow(host);
    if (picture.pixels.empty() || !writeFramePng(argv[2], picture)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
