#pragma once

// A window's frame change that waits to be sent: the window systems take moves asynchronously, so
// a backend gathers size, position and size again into one request, sent at the next read.

#include <optional>

namespace panefit::os {

struct PendingMove {
    std::optional<double> x, y, width, height; // outer frame, engine space

    // Takes the parts `later` sets; the others stay as asked before.
    void merge(const PendingMove& later)
    {
        if (later.x)
            x = later.x;
        if (later.y)
            y = later.y;
        if (later.width)
            width = later.width;
        if (later.height)
            height = later.height;
    }
};

} // namespace panefit::os
