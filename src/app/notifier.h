#pragma once

// Desktop notifications. Posting never waits for the notification service: one that is missing,
// slow or never answers delays nothing, and what it drops is not reported.

#include <string>

namespace panefit {

class Notifier {
public:
    virtual ~Notifier() = default;

    // Asks, once at launch, whether notifications may be posted; the answer is not needed.
    virtual void requestPermission() = 0;
    virtual void post(const std::string& title, const std::string& body) = 0;
};

} // namespace panefit
