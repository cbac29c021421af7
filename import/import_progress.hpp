// What a long import tells the one who waits for it, and how it learns that
// it should stop.
#pragma once

namespace kwo_import {

// Raised when stopRequested() said so; nothing has been written.
struct ImportStopped {};

class ImportProgress {
  public:
    virtual ~ImportProgress() = default;
    // A stage of `total` steps begins; the last one ends.
    virtual void begin(const char* /*stage*/, long /*total*/) {}
    virtual void advance(long /*done*/) {}
    // True when the import should give up, as soon as it can.
    virtual bool stopRequested() { return false; }
    // Called by the steps between pieces of their work: throws ImportStopped
    // when asked to stop, and an ImportFailure once the import's time is up
    // (the import's budget adds that, import_budget.hpp).
    virtual void checkIn() {
        if (stopRequested()) {
            throw ImportStopped{};
        }
    }
};

} // namespace kwo_import
