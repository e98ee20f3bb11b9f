#pragma once

// Notifications through org.freedesktop.Notifications on the session bus. Every call is sent
// asynchronously and its answer ignored, so a service that hangs never holds the main thread.
// Without a session bus nothing is posted, silently.

#include "app/notifier.h"

namespace panefit {

class DBusNotifier final : public Notifier {
public:
    void requestPermission() override;
    void post(const std::string& title, const std::string& body) override;
};

} // namespace panefit
