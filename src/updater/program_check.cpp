/*
 * Judges whether a program file can run here, going from the cheapest question to the dearest.
 * problem() looks at the file's status without opening it, then compares its ELF header with that
 * of the running process, and only then has versionAnswerProblem() start it and read its answer
 * through a pipe. The first step that fails supplies the sentence returned, so a later step can
 * rely on what the earlier ones found. Nothing is kept between calls.
 */
#include "updater/program_check.h"

#include "core/tied_child.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panefit::programCheck {

namespace {

using namespace std::chrono_literals;

// The kind of computer an ELF file is made for, from the start of its header.
struct ElfKind {
    unsigned char bits = 0;     // EI_CLASS
    unsigned char byteOrder = 0; // EI_DATA
    unsigned type = 0;          // e_type
    unsigned machine = 0;       // e_machine

    // The file type takes no part: a position-independent program (ET_DYN) and one with fixed
    // addresses (ET_EXEC) can run on the same computer.
    bool sameComputer(const ElfKind& o) const
    {
        return bits == o.bits && byteOrder == o.byteOrder && machine == o.machine;
    }
};

// Nothing when the file cannot be read or does not begin like an ELF file.
std::optional<ElfKind> elfKindOf(const std::filesystem::path& path)
{
    // O_NONBLOCK keeps open() from waiting for a writer should the path name a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // e_ident, then e_type and e_machine: the same offsets in both classes.
    std::array<unsigned char, EI_NIDENT + 4> header{};
    const ssize_t n = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    // A file shorter than the 20 bytes asked for gives a short read and counts as no ELF file.
    if (n != static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    ElfKind kind{header[EI_CLASS], header[EI_DATA], 0, 0};
    if ((kind.bits != ELFCLASS32 && kind.bits != ELFCLASS64) ||
        (kind.byteOrder != ELFDATA2LSB && kind.byteOrder != ELFDATA2MSB))
        return std::nullopt;
    // Joins two header bytes in the file's own byte order, not this computer's: 3E 00 in a
    // little-endian file is 62 (EM_X86_64), 00 16 in a big-endian one is 22 (EM_S390).
    auto half = [&](std::size_t at) {
        return kind.byteOrder == ELFDATA2LSB ? unsigned{header[at]} | unsigned{header[at + 1]} << 8
                                             : unsigned{header[at]} << 8 | unsigned{header[at + 1]};
    };
    kind.type = half(EI_NIDENT);
    kind.machine = half(EI_NIDENT + 2);
    return kind;
}

// "64-bit ARM" and the like, for the sentence that tells two kinds apart.
std::string describe(const ElfKind& kind)
{
    std::string processor;
    switch (kind.machine) {
    case EM_386:
    case EM_X86_64:
        processor = "x86";
        break;
    case EM_ARM:
    case EM_AARCH64:
        processor = "ARM";
        break;
    case EM_RISCV:
        processor = "RISC-V";
        break;
    case EM_PPC:
    case EM_PPC64:
        processor = "PowerPC";
        break;
    case EM_S390:
        processor = "IBM Z";
        break;
    case EM_MIPS:
        processor = "MIPS";
        break;
    default:
        processor = "processor type " + std::to_string(kind.machine);
    }
    return std::string(kind.bits == ELFCLASS64 ? "64-bit " : "32-bit ") + processor +
        (kind.byteOrder == ELFDATA2MSB ? " (big-endian)" : "");
}

// Rounds up, so a short limit is never told as 0: 1500 ms gives "2 seconds" and 1 ms gives "1
// second".
std::string seconds(std::chrono::milliseconds limit)
{
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(limit + 999ms).count();
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

// Runs the program with the version option and reads what it prints, within the limit.
std::optional<std::string> versionAnswerProblem(const std::filesystem::path& program, std::chrono::milliseconds limit,
                                                const std::atomic<bool>& cancel)
{
    // This process closes its copy of the write end as soon as the start was tried. While it
    // stayed open here, read() below would never report the end of the output.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return "The program in it could not be tried: " + std::string(std::strerror(errno)) + ".";
    // Tied to Panefit: a program that hangs here must not stay behind when Panefit is ended.
    const tiedChild::Started started =
        tiedChild::start(program.string(), {std::string(versionOption)}, tiedChild::Streams{.out = out[1]});
    ::close(out[1]);
    if (started.pid < 0) {
        ::close(out[0]);
        return "The program in it could not be started: " + std::string(std::strerror(started.error)) + ".";
    }
    const pid_t pid = started.pid;

    // A program that answers prints one short line; more is never needed to judge it.
    constexpr std::size_t kept = 4096;
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Reading the answer and waiting for the exit share this one deadline, so the limit covers
    // both together.
    auto timeLeft = [&] { return std::chrono::steady_clock::now() < deadline && !cancel.load(); };
    bool ended = false;
    // poll() returns after 50 ms at the latest, so a cancel or the deadline is noticed even when
    // the program prints nothing. Output past the first 4096 bytes is still read but dropped: a
    // program blocked on a full pipe could not end.
    while (!ended && timeLeft()) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[1024];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            answer.append(buffer, std::min(static_cast<std::size_t>(n), kept - answer.size()));
    }
    ::close(out[0]);
    int status = 0;
    pid_t reaped = 0;
    // A closed output does not mean the process has ended. waitpid() is asked before the clock, so
    // a program that ended right at the limit is still judged by its status.
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 && timeLeft())
        std::this_thread::sleep_for(10ms);
    // Still running, so it is killed; the second, blocking waitpid() collects it, or it would
    // remain as a zombie.
    if (reaped != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        if (cancel.load())
            return "The check of the program in it was cancelled.";
        return "The program in it did not answer within " + seconds(limit) + ".";
    }
    if (WIFSIGNALED(status))
        return "The program in it does not run here: it ended with signal " + std::to_string(WTERMSIG(status)) + ".";
    if (WEXITSTATUS(status) != 0)
        return "The program in it does not run here: it ended with exit status " + std::to_string(WEXITSTATUS(status)) +
            ".";
    if (!answer.starts_with(versionAnswerPrefix))
        return std::string("The program in it did not answer as Panefit does.");
    return std::nullopt;
}

} // namespace

std::optional<std::string> problem(const std::filesystem::path& program, std::chrono::milliseconds limit,
                                   const std::atomic<bool>& cancel)
{
    // lstat() does not follow a symbolic link, so a link in the program's place is refused by the
    // file type test that follows.
    struct stat st{};
    if (::lstat(program.c_str(), &st) != 0)
        return std::string("It holds no program.");
    if (!S_ISREG(st.st_mode))
        return std::string("The program in it is not a file.");
    if (st.st_size == 0)
        return std::string("The program in it is empty.");
    if ((st.st_mode & S_IXUSR) == 0)
        return std::string("The program in it is not marked as a program that can be run.");
    // ET_DYN must be accepted because position-independent programs carry it. Shared libraries
    // carry it too, so for those the trial run decides. When the running program's own header
    // cannot be read, the comparison of computers is skipped and the trial run decides as well.
    const std::optional<ElfKind> theirs = elfKindOf(program);
    if (!theirs || (theirs->type != ET_EXEC && theirs->type != ET_DYN))
        return std::string("The program in it is not a Linux program file.");
    // The running program is of this computer's kind by definition.
    if (const std::optional<ElfKind> ours = elfKindOf("/proc/self/exe"); ours && !theirs->sameComputer(*ours))
        return "The program in it is made for another kind of computer (" + describe(*theirs) + "), not this one (" +
            describe(*ours) + ").";
    return versionAnswerProblem(program, limit, cancel);
}

} // namespace panefit::programCheck
