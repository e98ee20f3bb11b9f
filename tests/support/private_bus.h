/*
 * Starts a dbus-daemon through the shell, reads its address and then its pid from the pipe, and
 * ends it by that pid on destruction. A failed start throws nothing: the address stays empty and
 * pid stays 0, so a test can check the address first.
 */
#pragma once

// A private session bus (dbus-daemon) for one test process; it ends with the object. Point
// DBUS_SESSION_BUS_ADDRESS at `address` before the process first uses the session bus.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace panefit::testing {

class PrivateBus {
public:
    // `limits`: <limit> elements for the bus's configuration (a session bus's otherwise).
    explicit PrivateBus(const std::string& limits = {})
    {
        std::string command = "dbus-daemon --session --fork --print-address=1 --print-pid=1";
        if (!limits.empty()) {
            char path[] = "/tmp/panefit-bus-XXXXXX";
            const int fd = ::mkstemp(path);
            if (fd < 0)
                return;
            // Stored before the write, so the destructor removes the file even when the
            // constructor returns early.
            m_config = path;
            const std::string config = "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>" +
                                       limits + "</busconfig>";
            const bool written = ::write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
            ::close(fd);
            if (!written)
                return;
            command = "dbus-daemon --config-file=" + m_config + " --fork --print-address=1 --print-pid=1";
        }
        // With --fork the launched command exits once the daemon runs in the background, so pclose
        // does not wait for the bus to end.
        FILE* out = ::popen(command.c_str(), "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof(line), out))
            address = std::string(line, std::strcspn(line, "\n"));
        // The order of the two reads matters: the address line comes first, the pid second.
        if (std::fgets(line, sizeof(line), out))
            pid = std::atoi(line);
        ::pclose(out);
    }
    ~PrivateBus()
    {
        // A pid of 0 would make kill signal the test's own process group.
        if (pid > 0)
            ::kill(pid, SIGTERM);
        if (!m_config.empty())
            ::unlink(m_config.c_str());
    }
    // A copy would stop the same daemon and remove the same file twice.
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;
    int pid = 0;

private:
    std::string m_config;
};

} // namespace panefit::testing
