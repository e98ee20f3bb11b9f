// Stands in for Panefit's program inside the tests' update archives: a program of this computer's
// kind that answers the version query as Panefit does, and does nothing else. With
// ANSWER_AFTER_SECONDS set it waits that long first, as a program that hangs would; with
// ANSWER_PID_FD set it first writes its process id to that descriptor, so a test can watch it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* fd = std::getenv("ANSWER_PID_FD")) {
        const std::string pid = std::to_string(::getpid());
        if (::write(std::atoi(fd), pid.data(), pid.size()) < 0)
            return 2;
        ::close(std::atoi(fd));
    }
    if (const char* wait = std::getenv("ANSWER_AFTER_SECONDS"))
        ::sleep(static_cast<unsigned>(std::atoi(wait)));
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        std::puts("Panefit 2.0 (20)");
    return 0;
}
