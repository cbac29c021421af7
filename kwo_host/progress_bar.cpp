#include "progress_bar.hpp"

#include "console.hpp"

#include <utility>

namespace kwo_host {

namespace {
constexpr int kBarWidth = 40;
} // namespace

ProgressBar::ProgressBar(std::string label, long total)
    : label_(std::move(label)), total_(total > 0 ? total : 1), shown_(isTerminal(stderr)) {}

ProgressBar::~ProgressBar() {
    if (shown_ && drawnDone_ >= 0) {
        endInPlace(stderr);
    }
}

void ProgressBar::update(long done) {
    if (!shown_) {
        return;
    }
    const long clamped = done < 0 ? 0 : (done > total_ ? total_ : done);
    const int filled = static_cast<int>(clamped * kBarWidth / total_);
    // Redrawing for every frame would cost more than the frame: only when the
    // bar grows, and for the last step.
    if (filled == drawnWidth_ && done != total_) {
        return;
    }
    drawnWidth_ = filled;
    drawnDone_ = done;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) {
        bar[i] = i < filled ? '#' : ' ';
    }
    bar[kBarWidth] = '\0';
    printInPlace(stderr,
                 label_ + " [" + bar + "] " + std::to_string(done) + "/" + std::to_string(total_));
}

} // namespace kwo_host
