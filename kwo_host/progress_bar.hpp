// A one-line progress bar on standard error, redrawn in place; it draws
// nothing when standard error is not a terminal (a log file, a pipe).
#pragma once

#include <string>

namespace kwo_host {

class ProgressBar {
  public:
    // `width`: the bar's own characters, between the brackets.
    ProgressBar(std::string label, long total, int width = 40);
    ~ProgressBar(); // ends the line if one was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(long done);
    // Another label and total on the same line, drawn at once.
    void restart(std::string label, long total);

  private:
    std::string label_;
    long total_;
    int width_;
    bool shown_;
    int drawnWidth_ = -1;
    long drawnDone_ = -1;
};

} // namespace kwo_host
