#pragma once

// Waiting on a real X server from a test that runs Qt: Qt's loop runs until a condition holds.

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace panefit::e2e {

// Runs Qt's loop until `done` holds or `limit` passes; whether it came to hold.
inline bool runQtLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A loop that blocks, as the program's does: Qt sends its buffered requests (a grab's
        // release among them) only before it waits.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace panefit::e2e
