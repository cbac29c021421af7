// A one-line progress bar on standard error, redrawn in place; it draws
// nothing when standard error is not a terminal (a log file, a pipe).
#pragma once

#include <cstdio>
#include <string>

namespace kwo_host {

class ProgressBar {
  public:
    ProgressBar(std::string label, long total);
    ~ProgressBar(); // ends the line if one was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(long done);

  private:
    std::string label_;
    long total_;
    bool shown_;
    int drawnWidth_ = -1;
    long drawnDone_ = -1;
};

} // namespace kwo_host
