#include "core/tied_child.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace panefit::tiedChild {

namespace {

// Closes a descriptor when it goes out of scope.
struct Closing {
    int fd;
    ~Closing()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// In the child after a failed step: tells the parent why through the report pipe, then ends.
[[noreturn]] void failInChild(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

Started start(const std::string& executable, const std::vector<std::string>& arguments, Streams streams)
{
    // Everything the child needs is made before the fork: between the fork and the exec only
    // calls that are safe in a copy of a process with threads may run.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return {-1, errno};
    Closing closeNull{null};
    // Carries the errno of a failed exec; closed by a successful one.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {-1, errno};
    Closing closeReport{report[0]};
    const int sources[3] = {streams.in >= 0 ? streams.in : null, streams.out >= 0 ? streams.out : null,
                            streams.err >= 0 ? streams.err : null};

    // Signals wait until the child has set its handlers back to the defaults: one of Panefit's
    // handlers running in the child would act for Panefit (a quit written to its pipe).
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Above the standard three too, where placing the streams cannot close it.
        const int reportTo = ::fcntl(report[1], F_DUPFD_CLOEXEC, 3);
        if (reportTo < 0)
            ::_exit(127);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            failInChild(reportTo);
        // A parent that ended before the line above sends no signal: this copy would be orphaned.
        if (::getppid() != parent)
            ::_exit(127);
        for (int number = 1; number < NSIG; ++number) {
            struct sigaction action {};
            if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
                action.sa_handler != SIG_DFL) {
                action.sa_handler = SIG_DFL;
                action.sa_flags = 0;
                ::sigaction(number, &action, nullptr);
            }
        }
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        // Each source is copied above the standard three first, so placing one never overwrites
        // another that is still to be placed (a process started with its own streams closed
        // hands out 0 to 2 for pipes).
        int lifted[3];
        for (int target = 0; target < 3; ++target)
            if ((lifted[target] = ::fcntl(sources[target], F_DUPFD_CLOEXEC, 3)) < 0)
                failInChild(reportTo);
        for (int target = 0; target < 3; ++target)
            if (::dup2(lifted[target], target) != target)
                failInChild(reportTo);
        ::execve(argv[0], argv.data(), environ);
        failInChild(reportTo);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (pid < 0)
        return {-1, forkError};

    int childError = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof childError))
        return {pid, 0};
    // The child ended without running the program: reap it and say why.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {-1, childError};
}

} // namespace panefit::tiedChild
