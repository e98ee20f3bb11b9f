#include "app/command_runner.h"

#include "core/tied_child.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panefit {

CommandResult ProcessCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments)
{
    CommandResult result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    // The output is Panefit's to read: a helper left running once Panefit has ended serves no one.
    const tiedChild::Started started =
        tiedChild::start(executable, arguments, tiedChild::Streams{.out = pipeFds[1], .err = pipeFds[1]});
    ::close(pipeFds[1]);
    if (started.pid < 0) {
        ::close(pipeFds[0]);
        result.error = std::strerror(started.error);
        return result;
    }
    const pid_t pid = started.pid;
    result.started = true;

    // Read to the end of the output (every writer gone), then reap the program.
    char buffer[8192];
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (n > 0) {
            const std::size_t room = outputLimit - std::min(outputLimit, result.output.size());
            result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace panefit
