// The in-place sort of the depth orderings: an adaptive natural merge sort.
//
// The depth comparisons truncate their differences, so "equal" is not
// transitive and no consistent ordering exists for std::sort to rely on. This
// sort never lets the comparison steer an index out of its range or decide
// when to stop: runs are found by a linear scan, merged by index-bounded
// loops, and how many merges remain depends on run lengths alone. Whatever the
// comparison answers, it finishes and leaves a permutation of its input.
//
// The arrays keep their order between frames and the model turns a little
// each frame, so after the first frame the input is one long run with a few
// local disorders: the scan costs n - 1 comparisons and each disorder a merge
// trimmed by binary search to the few elements that actually move.
//
// With a consistent comparison the result is the stable sort by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace depth_sort_detail {

// Every pending run is more than twice as long as the one above it, so d
// pending runs hold at least 2^(d-1) elements: an int32 count needs at most 32.
inline constexpr std::size_t kMaxRuns = 40;

struct Run {
    std::size_t begin;
    std::size_t length;
};

template <class P, class Compare>
bool comesBefore(Compare& compare, P p, P q) {
    return compare(p, q) < 0;
}

template <class P>
void reverseRange(P* items, std::size_t begin, std::size_t end) {
    while (begin + 1 < end) {
        --end;
        P held = items[begin];
        items[begin] = items[end];
        items[end] = held;
        ++begin;
    }
}

// The length of the run that starts at begin. A strictly descending run is
// reversed in place; equal neighbours never start or join one, which keeps
// the sort stable.
template <class P, class Compare>
std::size_t takeRun(P* items, std::size_t begin, std::size_t count, Compare& compare) {
    std::size_t end = begin + 1;
    if (end == count) {
        return 1;
    }
    if (comesBefore(compare, items[end], items[begin])) {
        while (end + 1 < count && comesBefore(compare, items[end + 1], items[end])) {
            ++end;
        }
        ++end;
        reverseRange(items, begin, end);
        return end - begin;
    }
    while (end + 1 < count && !comesBefore(compare, items[end + 1], items[end])) {
        ++end;
    }
    return end + 1 - begin;
}

// First index in [begin, end) whose element `key` comes before; end if none.
template <class P, class Compare>
std::size_t firstAfter(const P* items, std::size_t begin, std::size_t end, P key,
                       Compare& compare) {
    while (begin < end) {
        const std::size_t mid = begin + (end - begin) / 2;
        if (comesBefore(compare, key, items[mid])) {
            end = mid;
        } else {
            begin = mid + 1;
        }
    }
    return begin;
}

// First index in [begin, end) whose element does not come before `key`; end if none.
template <class P, class Compare>
std::size_t firstNotBefore(const P* items, std::size_t begin, std::size_t end, P key,
                           Compare& compare) {
    while (begin < end) {
        const std::size_t mid = begin + (end - begin) / 2;
        if (comesBefore(compare, items[mid], key)) {
            begin = mid + 1;
        } else {
            end = mid;
        }
    }
    return begin;
}

// Merges the adjacent runs [left.begin, right.begin) and [right.begin, end).
// The head of the left run that already precedes the right run's first element
// and the tail of the right run that already follows the left run's last stay
// where they are; only the middle goes through the scratch buffer.
template <class P, class Compare>
void mergeRuns(P* items, const Run& left, const Run& right, P* scratch, Compare& compare) {
    const std::size_t mid = right.begin;
    const std::size_t end = right.begin + right.length;
    if (!comesBefore(compare, items[mid], items[mid - 1])) {
        return;
    }
    const std::size_t from = firstAfter(items, left.begin, mid, items[mid], compare);
    const std::size_t to = firstNotBefore(items, mid, end, items[mid - 1], compare);

    const std::size_t held = mid - from;
    for (std::size_t i = 0; i < held; ++i) {
        scratch[i] = items[from + i];
    }
    // The output never overtakes the right run's read position while held
    // elements remain, and once they are gone the rest is already in place.
    std::size_t out = from;
    std::size_t l = 0;
    std::size_t r = mid;
    while (l < held && r < to) {
        if (comesBefore(compare, items[r], scratch[l])) {
            items[out++] = items[r++];
        } else {
            items[out++] = scratch[l++];
        }
    }
    while (l < held) {
        items[out++] = scratch[l++];
    }
}

} // namespace depth_sort_detail

// Sorts items[0..count) so that compare(p, q) < 0 places p before q. The
// scratch buffer grows to count the first time an array that long is sorted
// and is reused as it is afterwards.
template <class P, class Compare>
void depthSort(P* items, std::int32_t count, std::vector<P>& scratch, Compare compare) {
    using namespace depth_sort_detail;
    if (count < 2) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    if (scratch.size() < n) {
        scratch.resize(n);
    }
    Run stack[kMaxRuns];
    std::size_t depth = 0;
    std::size_t begin = 0;
    while (begin < n) {
        stack[depth++] = Run{begin, takeRun(items, begin, n, compare)};
        begin += stack[depth - 1].length;
        while (depth >= 2 && stack[depth - 2].length <= 2 * stack[depth - 1].length) {
            mergeRuns(items, stack[depth - 2], stack[depth - 1], scratch.data(), compare);
            stack[depth - 2].length += stack[depth - 1].length;
            --depth;
        }
    }
    while (depth >= 2) {
        mergeRuns(items, stack[depth - 2], stack[depth - 1], scratch.data(), compare);
        stack[depth - 2].length += stack[depth - 1].length;
        --depth;
    }
}
