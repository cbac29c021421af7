#include "raster/line.hpp"

#include "raster/fixed16.hpp"
#include "raster/render_target.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
// Most lines of a wire-frame are a few pixels long, and their one division
// would cost more than their pixels: up to this run it is a multiplication by
// a reciprocal and a shift, exact for every dividend below 2^31.
constexpr std::int32_t kShortRun = 1024;

struct Reciprocal {
    std::uint32_t multiplier;
    int shift;
};

// For a divisor r with 2^(l-1) < r <= 2^l: shift 31 + l and multiplier
// ceil(2^shift / r), so that multiplier * r lies in [2^shift, 2^shift + 2^l),
// which makes (n * multiplier) >> shift the quotient for all n < 2^31. The
// multiplier lies in [2^31, 2^32), so the product is one 32 x 32-bit multiply
// in a 32-bit build too.
constexpr std::array<Reciprocal, kShortRun + 1> reciprocals() {
    std::array<Reciprocal, kShortRun + 1> table{};
    for (std::int32_t r = 1; r <= kShortRun; ++r) {
        int l = 0;
        while ((std::int64_t{1} << l) < r) {
            ++l;
        }
        const int shift = 31 + l;
        const std::uint64_t power = std::uint64_t{1} << shift;
        const std::uint64_t multiplier =
            (power + static_cast<std::uint64_t>(r) - 1) / static_cast<std::uint64_t>(r);
        if (multiplier > 0xFFFFFFFFu) {
            throw "a reciprocal does not fit 32 bits"; // fails the constant evaluation
        }
        table[static_cast<std::size_t>(r)] = {static_cast<std::uint32_t>(multiplier), shift};
    }
    return table;
}

constexpr std::array<Reciprocal, kShortRun + 1> kReciprocals = reciprocals();

// rise / run truncated toward zero, for |rise| < 2^31 and 0 < run.
inline std::int32_t divideTruncating(std::int32_t rise, std::int32_t run) {
    if (run > kShortRun) {
        return rise / run;
    }
    const Reciprocal& r = kReciprocals[static_cast<std::size_t>(run)];
    const std::uint32_t magnitude =
        rise < 0 ? 0u - static_cast<std::uint32_t>(rise) : static_cast<std::uint32_t>(rise);
    const auto quotient =
        static_cast<std::int32_t>((std::uint64_t{magnitude} * r.multiplier) >> r.shift);
    return rise < 0 ? -quotient : quotient;
}

template <class Raw>
Raw slopeOf(Raw rise, Raw run) {
    if constexpr (sizeof(Raw) == sizeof(std::int32_t)) {
        return divideTruncating(rise * Raw{Fixed16_16::kOne}, run);
    } else {
        return rise * Raw{Fixed16_16::kOne} / run;
    }
}

// One pixel per step of the major coordinate, from its start to its end
// inclusive; the minor coordinate follows in 16.16 held in Raw. The caller
// has checked both ends against the screen, and every plotted point lies
// between them, so each plotted coordinate fits an int32.
template <bool kRowMajor, class Raw>
void walkMajorAxis(const LinePen& pen, std::int32_t majorStart, std::int32_t majorEnd,
                   std::int32_t minorStart, std::int32_t minorEnd) {
    // As fixedSlope, in Raw's width: a run of 0 has no steps and slope 0.
    const Raw run = Raw{majorEnd} - Raw{majorStart};
    const Raw step = run == 0 ? 0 : slopeOf<Raw>(Raw{minorEnd} - Raw{minorStart}, run);
    Raw minor = Raw{minorStart} * Raw{Fixed16_16::kOne};
    const LinePen local = pen;
#pragma GCC unroll 4
    for (std::int32_t major = majorStart; major <= majorEnd; ++major) {
        const auto at = static_cast<std::int32_t>(minor >> Fixed16_16::kFractionBits);
        if constexpr (kRowMajor) {
            local.put(at, major);
        } else {
            local.put(major, at);
        }
        minor += step;
    }
}

// 16.16 positions of columns and rows below 32768 fit 32 bits, and so do the
// slopes between them and every position a walk reaches.
constexpr std::int32_t kNarrowLimit = 32767;

template <bool kRowMajor>
void walk(const LinePen& pen, std::int32_t majorStart, std::int32_t majorEnd,
          std::int32_t minorStart, std::int32_t minorEnd) {
    if (pen.width <= kNarrowLimit + 1u && pen.height <= kNarrowLimit + 1u) {
        walkMajorAxis<kRowMajor, std::int32_t>(pen, majorStart, majorEnd, minorStart, minorEnd);
    } else {
        walkMajorAxis<kRowMajor, std::int64_t>(pen, majorStart, majorEnd, minorStart, minorEnd);
    }
}

} // namespace

// No clipping: drawLine drops a line with an end point off the screen whole,
// which is what lets the walk go without a per-pixel test. On the screen every
// difference below fits an int32.
void walkLine(const LinePen& pen, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1) {
    using line_detail::distance;
    if (distance(y0, y1) > distance(x0, x1)) {
        if (y0 <= y1) {
            walk<true>(pen, y0, y1, x0, x1);
        } else {
            walk<true>(pen, y1, y0, x1, x0);
        }
    } else if (x0 <= x1) {
        walk<false>(pen, x0, x1, y0, y1);
    } else {
        walk<false>(pen, x1, x0, y1, y0);
    }
}
