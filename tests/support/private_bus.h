#pragma once

// A private session bus (dbus-daemon) for one test process; it ends with the object. Point
// DBUS_SESSION_BUS_ADDRESS at `address` before the process first uses the session bus.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace panefit::testing {

class PrivateBus {
public:
    PrivateBus()
    {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof(line), out))
            address = std::string(line, std::strcspn(line, "\n"));
        if (std::fgets(line, sizeof(line), out))
            pid = std::atoi(line);
        ::pclose(out);
    }
    ~PrivateBus()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;
    int pid = 0;
};

} // namespace panefit::testing
