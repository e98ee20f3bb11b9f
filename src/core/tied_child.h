#pragma once

// Starting a helper program that must not outlive Panefit: the system ends it (SIGKILL) as soon as
// Panefit ends, however it ends, kill -9 included. For programs Panefit runs and waits for (the
// version query of an update's program, a helper command), never for programs meant to stay
// (launched applications, the relaunched new version).

#include <string>
#include <vector>

#include <sys/types.h>

namespace panefit::tiedChild {

// Where the child's standard streams go: a descriptor of this process each, or /dev/null where
// none is given (-1).
struct Streams {
    int in = -1;
    int out = -1;
    int err = -1;
};

struct Started {
    // The child, for the caller to wait for; -1 when it did not start.
    pid_t pid = -1;
    // Why it did not start (an errno value, from the fork or the exec); 0 when it started.
    int error = 0;
};

// Runs `executable` (a path; PATH is not searched) with `arguments` after it and this process's
// environment. The tie follows the calling thread as well as the process: the caller waits for
// the child, or ends it, before its thread ends, as every blocking caller does.
Started start(const std::string& executable, const std::vector<std::string>& arguments, Streams streams);

} // namespace panefit::tiedChild
