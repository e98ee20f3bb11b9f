/*
 * Implements four service interfaces in memory. A test sets public fields to choose how a call
 * turns out, the code under test calls the overridden methods, and the test then reads the
 * recorded calls or state. The classes hold no locks, so calls and reads belong on one thread.
 */
#pragma once

// Stand-ins for the shell's desktop services that tests steer and read.

#include "app/login_item.h"
#include "app/notifier.h"
#include "app/preferences.h"
#include "app/taskbar_presence.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panefit::testing {

class MemoryPreferences final : public Preferences {
public:
    std::map<std::string, PreferenceValue> values;
    bool writable = true;

    std::optional<PreferenceValue> value(const std::string& key) override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<PreferenceValue>(it->second);
    }
    bool setValue(const std::string& key, const PreferenceValue& value) override
    {
        // A refused write leaves the stored values untouched and reports false, which lets a test
        // imitate storage that cannot be written.
        if (!writable)
            return false;
        values[key] = value;
        return true;
    }
    std::vector<std::string> keys() override
    {
        // Keys come out sorted, because the map is walked in order.
        std::vector<std::string> out;
        for (const auto& [k, v] : values)
            out.push_back(k);
        return out;
    }
};

class FakeLoginItem final : public LoginItem {
public:
    // Tests may set this directly to imitate a change made outside the program; that adds nothing
    // to calls.
    LoginItemStatus state = LoginItemStatus::notRegistered;
    // The reason a registration fails with; nothing: it succeeds.
    std::optional<std::string> failure;
    std::vector<std::string> calls; // "register", "unregister"

    LoginItemStatus status() override { return state; }
    std::optional<std::string> registerItem() override
    {
        // Recorded before the failure check, so refused attempts count too. A failure returns
        // early and leaves state as it was.
        calls.push_back("register");
        if (failure)
            return failure;
        state = LoginItemStatus::enabled;
        return std::nullopt;
    }
    std::optional<std::string> unregisterItem() override
    {
        calls.push_back("unregister");
        if (failure)
            return failure;
        state = LoginItemStatus::notRegistered;
        return std::nullopt;
    }
};

class FakeNotifier final : public Notifier {
public:
    int permissionRequests = 0;
    std::vector<std::pair<std::string, std::string>> posted; // title, body

    // Runs inside requestPermission(), which the launch calls midway: a hook into the launch.
    std::function<void()> onPermissionRequest;

    void requestPermission() override
    {
        // Counted before the hook runs, so the hook already sees its own request in the total.
        ++permissionRequests;
        if (onPermissionRequest)
            onPermissionRequest();
    }
    void post(const std::string& title, const std::string& body) override { posted.emplace_back(title, body); }
};

class FakeTaskbar final : public TaskbarPresence {
public:
    bool shown = false;
    std::vector<bool> changes;

    bool isShown() const override { return shown; }
    void setShown(bool s) override
    {
        shown = s;
        // Records every call, including one that repeats the current value.
        changes.push_back(s);
    }
};

} // namespace panefit::testing
