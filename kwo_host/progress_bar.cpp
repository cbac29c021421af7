#include "progress_bar.hpp"

#include "console.hpp"

#include <utility>

namespace kwo_host {

ProgressBar::ProgressBar(std::string label, long total, int width)
    : label_(std::move(label)), total_(total > 0 ? total : 1), width_(width),
      shown_(isTerminal(stderr)) {}

ProgressBar::~ProgressBar() {
    if (shown_ && drawnDone_ >= 0) {
        endProgress();
    }
}

void ProgressBar::restart(std::string label, long total) {
    label_ = std::move(label);
    total_ = total > 0 ? total : 1;
    drawnWidth_ = -1;
    update(0);
}

void ProgressBar::update(long done) {
    if (!shown_) {
        return;
    }
    const long clamped = done < 0 ? 0 : (done > total_ ? total_ : done);
    const int filled = static_cast<int>(clamped * width_ / total_);
    // Redrawing for every frame would cost more than the frame: only when the
    // bar grows, and for the last step.
    if (filled == drawnWidth_ && done != total_) {
        return;
    }
    drawnWidth_ = filled;
    drawnDone_ = done;
    std::string bar(static_cast<std::size_t>(width_), ' ');
    bar.replace(0, static_cast<std::size_t>(filled), static_cast<std::size_t>(filled), '#');
    drawProgress(label_ + " [" + bar + "] " + std::to_string(done) + "/" + std::to_string(total_));
}

} // namespace kwo_host
