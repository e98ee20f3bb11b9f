#pragma once

// The observers a backend keeps for its services' notices: a map from a registration number to
// a handler, ended by the Subscription the registration gave, and safe to change while notices
// go out (a handler may end its own or another's subscription).

#include "platform/subscription.h"

#include <cstdint>
#include <map>
#include <memory>

namespace panefit::os {

template <typename Handler>
using Observers = std::map<std::uint64_t, Handler>;

// Adds `handler` under the next number. The subscription removes it while `owner` (the backend's
// life token) lives; afterwards ending it does nothing.
template <typename Handler>
Subscription addObserver(Observers<Handler>& observers, std::uint64_t& nextNumber, const std::shared_ptr<bool>& owner,
                         Handler handler)
{
    std::uint64_t id = nextNumber++;
    observers.emplace(id, std::move(handler));
    std::weak_ptr<bool> alive = owner;
    return Subscription([&observers, id, alive] {
        if (alive.lock())
            observers.erase(id);
    });
}

// Calls `call(handler)` for each observer registered now that is still registered when its turn
// comes.
template <typename Handler, typename Call>
void notifyObservers(Observers<Handler>& observers, Call call)
{
    auto registered = observers;
    for (auto& [id, handler] : registered)
        if (observers.count(id))
            call(handler);
}

} // namespace panefit::os
