#pragma once

// The connected displays as the platform reports them: frames in the platform's bottom-left
// space (origin at the primary display's bottom-left corner, y growing upwards), primary first.

#include "platform/rect.h"
#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace panefit {

struct PlatformScreen {
    // Whole display, bottom-left space, points. The primary's frame is (0, 0, w, h).
    Rect frame;
    // The part windows may use (less panels and docks), bottom-left space; never empty.
    Rect visibleFrame;
    // A stable number for the display; 0 when the platform has none.
    std::uint32_t displayID = 0;
    // The display's name for people; stable between calls.
    std::string name;

    friend bool operator==(const PlatformScreen&, const PlatformScreen&) = default;
};

class Displays {
public:
    virtual ~Displays() = default;

    // Every connected display, primary first, read afresh on every call. Empty when none.
    virtual std::vector<PlatformScreen> screens() = 0;

    // Calls `handler` on the main thread after the set, arrangement or size of displays changed.
    virtual Subscription observeChanges(std::function<void()> handler) = 0;
};

} // namespace panefit
