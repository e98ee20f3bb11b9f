#pragma once

// A test's own sd-bus connection to a bus given by address, closed with the object.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace panefit::testing {

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;

// Nothing when the bus cannot be reached.
inline Bus connectBus(const std::string& address)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    Bus owned(bus);
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return nullptr;
    return owned;
}

} // namespace panefit::testing
