#pragma once

// Another program's action on KWin's shortcut service (KGlobalAccel), through a connection of its
// own to the session's bus: it takes a combination before or after Panefit, and reads what the
// service keeps for a component.

#include "kwin/test_bus.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace panefit::testing {

class OtherShortcutProgram {
public:
    explicit OtherShortcutProgram(const std::string& address) : m_bus(connectBus(address)) {}

    bool connected() const { return m_bus != nullptr; }

    // Gives the action the key (a Qt key int with its modifiers); returns the keys the service gave
    // it ({0} when another holds it).
    std::vector<std::int32_t> take(std::int32_t key)
    {
        sd_bus_message_unref(call("doRegister", [](sd_bus_message*) { return 0; }));
        std::vector<std::int32_t> keys;
        sd_bus_message* reply = call("setShortcut", [&](sd_bus_message* m) {
            int r = sd_bus_message_append_array(m, 'i', &key, sizeof key);
            return r < 0 ? r : sd_bus_message_append(m, "u", 0x2u | 0x4u);
        });
        const void* data = nullptr;
        std::size_t size = 0;
        if (reply && sd_bus_message_read_array(reply, 'i', &data, &size) >= 0)
            keys.assign(static_cast<const std::int32_t*>(data), static_cast<const std::int32_t*>(data) + size / 4);
        sd_bus_message_unref(reply);
        return keys;
    }
    void release() { sd_bus_message_unref(call("unRegister", [](sd_bus_message*) { return 0; })); }
    // The actions the service keeps for a component.
    std::size_t actionsOf(const std::string& component)
    {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::size_t n = 0;
        if (sd_bus_message_new_method_call(m_bus.get(), &m, "org.kde.kglobalaccel", "/kglobalaccel",
                                           "org.kde.KGlobalAccel", "allActionsForComponent") >= 0 &&
            sd_bus_message_append(m, "as", 4, component.c_str(), "", "", "") >= 0 &&
            sd_bus_call(m_bus.get(), m, 5'000'000, &error, &reply) >= 0 && sd_bus_message_enter_container(reply, 'a', "as") > 0)
            while (sd_bus_message_skip(reply, "as") > 0)
                ++n;
        sd_bus_message_unref(reply);
        sd_bus_message_unref(m);
        sd_bus_error_free(&error);
        return n;
    }

private:
    template <typename Fill>
    sd_bus_message* call(const char* method, Fill fill)
    {
        sd_bus_message* m = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_message_new_method_call(m_bus.get(), &m, "org.kde.kglobalaccel", "/kglobalaccel",
                                           "org.kde.KGlobalAccel", method) >= 0 &&
            sd_bus_message_append(m, "as", 4, "other", "grab", "Other", "Grab") >= 0 && fill(m) >= 0)
            sd_bus_call(m_bus.get(), m, 5'000'000, &error, &reply);
        sd_bus_message_unref(m);
        sd_bus_error_free(&error);
        return reply;
    }

    Bus m_bus;
};

} // namespace panefit::testing
