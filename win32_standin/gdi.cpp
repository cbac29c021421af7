// Pens, brushes and rectangles on a control's pixel surface. A pen of width 0
// or 1 outlines the pixels just inside the rectangle; the right and bottom
// edges are outside it, as on Windows.
#include "win32_standin/standin.hpp"
#include "win32_standin/window_registry.hpp"

#include <algorithm>
#include <set>

namespace {

enum class ObjectKind { Pen, Brush };

struct GdiObject {
    ObjectKind kind;
    COLORREF color;
};

// The stock pen and brush are never in liveObjects, so DeleteObject refuses them and
// liveGdiObjects does not count them.
GdiObject stockPen{ObjectKind::Pen, 0x000000};     // black
GdiObject stockBrush{ObjectKind::Brush, 0xFFFFFF}; // white
std::set<GdiObject*> liveObjects;
// Surfaces known as device contexts, by address. This set and liveObjects are guarded by
// windowLock().
std::set<kwo_win32::DeviceContext*> surfaces;

GdiObject* findObject(HGDIOBJ handle) {
    auto* object = static_cast<GdiObject*>(handle);
    if (object == &stockPen || object == &stockBrush || liveObjects.count(object) != 0) {
        return object;
    }
    return nullptr;
}

// Looks through every registered surface, since one pen or brush may be selected into several at
// once.
bool isSelected(const GdiObject* object) {
    return std::any_of(surfaces.begin(), surfaces.end(), [&](const kwo_win32::DeviceContext* dc) {
        return dc->pen == object || dc->brush == object;
    });
}

void plot(kwo_win32::DeviceContext& dc, int x, int y, COLORREF color) {
    if (x >= 0 && y >= 0 && x < dc.width && y < dc.height) {
        dc.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(dc.width) +
                  static_cast<std::size_t>(x)] = color;
    }
}

} // namespace

namespace kwo_win32 {

bool isDeviceContext(HDC dc) {
    return surfaces.count(reinterpret_cast<DeviceContext*>(dc)) != 0;
}

// Selecting the stock objects from the start means pen and brush are never null, which Rectangle
// relies on. The surface must stay at its address until releaseSurface.
void initSurface(DeviceContext& surface, int width, int height) {
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                          0xF0F0F0);
    surface.pen = &stockPen;
    surface.brush = &stockBrush;
    surfaces.insert(&surface);
}

// Once released, the surface no longer counts as holding its pen and brush, so they can be
// deleted. The objects themselves are left to whoever made them.
void releaseSurface(DeviceContext& surface) {
    surfaces.erase(&surface);
}

int liveGdiObjects() {
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    return static_cast<int>(liveObjects.size());
}

} // namespace kwo_win32

extern "C" {

HPEN CreatePen(int style, int /*width*/, COLORREF color) {
    if (style != PS_SOLID) {
        return nullptr; // only solid pens are drawn here
    }
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    auto* pen = new GdiObject{ObjectKind::Pen, color & 0x00FFFFFF};
    liveObjects.insert(pen);
    return reinterpret_cast<HPEN>(pen);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (brush == nullptr || brush->lbStyle != BS_SOLID) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    auto* made = new GdiObject{ObjectKind::Brush, brush->lbColor & 0x00FFFFFF};
    liveObjects.insert(made);
    return reinterpret_cast<HBRUSH>(made);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    GdiObject* chosen = findObject(object);
    if (!kwo_win32::isDeviceContext(dc) || chosen == nullptr) {
        return nullptr;
    }
    auto* surface = reinterpret_cast<kwo_win32::DeviceContext*>(dc);
    // The object's kind picks the slot, so selecting a pen leaves the brush alone. The previous
    // object is returned for the caller to put back; on failure nothing changes.
    HGDIOBJ& slot = chosen->kind == ObjectKind::Pen ? surface->pen : surface->brush;
    HGDIOBJ previous = slot;
    slot = chosen;
    return previous;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    if (!kwo_win32::isDeviceContext(dc)) {
        return 0;
    }
    auto& surface = *reinterpret_cast<kwo_win32::DeviceContext*>(dc);
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    const COLORREF outline = static_cast<GdiObject*>(surface.pen)->color;
    const COLORREF inside = static_cast<GdiObject*>(surface.brush)->color;
    const int x0 = std::max(left, 0), x1 = std::min(right, surface.width);
    const int y0 = std::max(top, 0), y1 = std::min(bottom, surface.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Tested against the unclipped sides, so a cut-off side gets no outline. For left -2
            // and right 5, columns 0 to 4 are drawn: only column 4 is a side edge, and the left
            // one lies off the surface.
            const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
            plot(surface, x, y, edge ? outline : inside);
        }
    }
    return 1;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> guard(kwo_win32::windowLock());
    auto* found = static_cast<GdiObject*>(object);
    // A caller has to select the previous object back before deleting its own, or the object stays
    // alive. The lookup comes first, so an unknown address is never dereferenced.
    if (liveObjects.count(found) == 0 || isSelected(found)) {
        return 0; // stock objects and objects still selected are not deleted
    }
    liveObjects.erase(found);
    delete found;
    return 1;
}

} // extern "C"
