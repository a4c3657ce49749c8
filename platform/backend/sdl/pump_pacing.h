// When the SDL backend asks the window system for events. Asking is a system
// call that costs more than a chart, and the program's loop looks at the
// queue after every batch, up to a hundred thousand times a second: the
// window system is asked at most once in each millisecond of the backend's
// clock. Right after each look the layer asks that clock whether a frame is
// due; the next look takes that reading instead of reading the clock again.
// The reading is at most one batch old, so events wait no more than a
// millisecond and a batch, well within a frame; a look with no reading
// before it reads the clock itself, so that nothing waits for one.
#pragma once

#include <cstdint>

namespace platform {

class PumpPacing {
  public:
    // A reading of the clock, in milliseconds, made since the last look.
    void Saw(uint64_t now) {
        reading = now;
        haveReading = true;
    }

    // Whether this look asks the window system; `clock()` gives the time in
    // milliseconds and is called only when no reading was seen since the
    // last look.
    template <typename Clock>
    bool PumpDue(Clock clock) {
        const uint64_t now = haveReading ? reading : clock();
        haveReading = false;
        if (pumped && now <= lastPump) return false;
        pumped = true;
        lastPump = now;
        return true;
    }

  private:
    uint64_t reading = 0;
    bool haveReading = false;
    uint64_t lastPump = 0;
    bool pumped = false;
};

} // namespace platform
