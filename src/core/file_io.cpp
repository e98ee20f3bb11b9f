#include "core/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace panefit::fileIO {

namespace {

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

FileError failure(std::string what, int error) { return {std::move(what) + ": " + errnoText(error) + "."}; }

// Closes a descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports the result (a delayed write error shows up here).
    int close()
    {
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

bool writeFully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Tells apart the temporary files of writes that overlap in one process (the recorder's thread
// and the main thread write different documents at the same time).
std::atomic<unsigned> temporaryCounter{0};

std::string temporaryName(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-"
        + std::to_string(temporaryCounter.fetch_add(1));
}

} // namespace

namespace {

// Opens a regular file for reading; on failure `result` says why (or that nothing is there).
std::optional<int> openForReading(const std::filesystem::path& path, FileRead& result, struct stat& st)
{
    // Non-blocking, so a pipe put where a document belongs cannot stall the read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        result.status = FileRead::Status::failed;
        result.error = errnoText(error);
        return std::nullopt;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = FileRead::Status::failed;
        result.error = S_ISDIR(st.st_mode) ? errnoText(EISDIR) : std::string("not a regular file");
        return std::nullopt;
    }
    return fd;
}

// Reads [offset, offset + length) fully; false on an error (errno set).
bool readAt(int fd, char* into, std::size_t length, off_t offset)
{
    while (length > 0) {
        ssize_t n = ::pread(fd, into, length, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // The file was cut short under us: what was there is all there is.
            std::fill(into, into + length, '\n');
            return true;
        }
        into += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

FileRead readLastLines(const std::filesystem::path& path, std::size_t lines, std::size_t byteLimit)
{
    FileRead result;
    struct stat st {};
    auto opened = openForReading(path, result, st);
    if (!opened)
        return result;
    Descriptor fd(*opened);
    result.status = FileRead::Status::ok;
    if (lines == 0)
        return result;

    // Walk back block by block to the start of the line `lines` from the end, no further than the
    // bound. One byte before the bound is looked at too: a line break there makes the first line
    // inside the bound a whole one.
    const off_t size = st.st_size;
    const off_t limit = byteLimit < static_cast<std::uintmax_t>(size) ? static_cast<off_t>(byteLimit) : size;
    const off_t floor = size > limit ? size - limit - 1 : 0;
    off_t start = floor;
    std::optional<off_t> earliestBreak;
    std::size_t found = 0;
    bool inLine = false;
    char buffer[65536];
    for (off_t blockEnd = size; blockEnd > floor && found < lines;) {
        const off_t blockStart = std::max(floor, blockEnd > off_t{sizeof buffer} ? blockEnd - off_t{sizeof buffer} : 0);
        const auto length = static_cast<std::size_t>(blockEnd - blockStart);
        if (!readAt(fd.get(), buffer, length, blockStart)) {
            result.status = FileRead::Status::failed;
            result.error = errnoText(errno);
            return result;
        }
        for (std::size_t i = length; i > 0; --i) {
            if (buffer[i - 1] != '\n') {
                inLine = true;
                continue;
            }
            earliestBreak = blockStart + static_cast<off_t>(i) - 1;
            if (inLine && ++found == lines) {
                start = blockStart + static_cast<off_t>(i);
                break;
            }
            inLine = false;
        }
        blockEnd = blockStart;
    }
    // Short of lines at the bound: the bytes before the first break there belong to a line that
    // began outside it.
    if (found < lines && floor > 0)
        start = earliestBreak ? *earliestBreak + 1 : size;

    result.offset = static_cast<std::uintmax_t>(start);
    result.bytes.resize(static_cast<std::size_t>(size - start));
    if (!readAt(fd.get(), result.bytes.data(), result.bytes.size(), start)) {
        result.status = FileRead::Status::failed;
        result.error = errnoText(errno);
        result.bytes.clear();
    }
    return result;
}

FileRead readAll(const std::filesystem::path& path, std::uintmax_t limit)
{
    FileRead result;
    struct stat st {};
    auto opened = openForReading(path, result, st);
    if (!opened)
        return result;
    Descriptor fd(*opened);
    auto tooLarge = [&result] {
        result.status = FileRead::Status::tooLarge;
        result.bytes = std::string();
        return result;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > limit)
        return tooLarge();
    if (st.st_size > 0)
        result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        if (result.bytes.size() > limit)
            return tooLarge();
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = FileRead::Status::failed;
            result.error = errnoText(errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = FileRead::Status::ok;
    return result;
}

std::optional<FileError> createFolders(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return FileError{"Could not create the folder " + folder.string() + ": " + ec.message() + "."};
    // create_directories reports success when a file stands in the way of the last component.
    if (!std::filesystem::is_directory(folder, ec))
        return FileError{"Could not create the folder " + folder.string() + ": " + errnoText(ENOTDIR) + "."};
    return std::nullopt;
}

namespace {

// Where a write to `path` must land: the final target of a chain of symbolic links, else the
// path itself. A chain that loops or cannot be read ends where it stands.
std::filesystem::path finalTarget(std::filesystem::path path)
{
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            return path;
        std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            return path;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// A new temporary file beside `target`, open for writing; nothing (errno set) when none could be
// made.
std::optional<std::pair<int, std::filesystem::path>> createTemporary(const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = folder / temporaryName(target);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::pair{fd, std::move(temporary)};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// A new temporary file to replace `target` with: beside it, open for writing, with the permissions
// of the file there (a document the user closed to others, 0600, stays closed). Nothing (errno
// set) when none could be made.
std::optional<std::pair<int, std::filesystem::path>> createReplacement(const std::filesystem::path& target)
{
    auto created = createTemporary(target);
    if (!created)
        return std::nullopt;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(created->first, existing.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(created->first);
        ::unlink(created->second.c_str());
        errno = error;
        return std::nullopt;
    }
    return created;
}

// A temporary file being filled to take a target's place; abandoning it removes it.
struct Replacement {
    std::string name;
    Descriptor fd;
    std::filesystem::path temporary;

    FileError abandon(int error)
    {
        if (fd.valid())
            fd.close();
        ::unlink(temporary.c_str());
        return failure("Could not write " + name, error);
    }
};

// Makes a rename or link in `folder` durable.
void syncFolder(const std::filesystem::path& folder)
{
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

// Gives the finished temporary file the name `to`, unless something already has that name.
int placeWithoutReplacing(const std::filesystem::path& temporary, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: a hard link fails the same way on a taken name.
    if (::link(temporary.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(temporary.c_str());
    return 0;
}

} // namespace

std::optional<FileError> writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                         const BeforeReplace& beforeReplace)
{
    const std::string name = path.filename().string();
    const std::filesystem::path target = finalTarget(path);
    auto created = createReplacement(target);
    if (!created)
        return failure("Could not write " + name, errno);
    Replacement file{name, Descriptor(created->first), created->second};
    if (!writeFully(file.fd.get(), bytes) || ::fsync(file.fd.get()) != 0 || file.fd.close() != 0)
        return file.abandon(errno);
    if (beforeReplace && !beforeReplace())
        return FileError{"Writing " + name + " was interrupted."};
    if (::rename(file.temporary.c_str(), target.c_str()) != 0)
        return file.abandon(errno);

    // Make the rename itself durable; the document is already complete either way.
    syncFolder(target.parent_path());
    return std::nullopt;
}

namespace {

// Copies what the log holds from byte `at` on to `to`, and moves `at` past it; false (errno set)
// on an error, or when the log is shorter than `at`.
bool copyAppended(int log, std::uintmax_t& at, int to)
{
    struct stat st {};
    if (::fstat(log, &st) != 0)
        return false;
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size < at) {
        errno = ESTALE;
        return false;
    }
    char buffer[65536];
    while (at < size) {
        const ssize_t n =
            ::pread(log, buffer, static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, size - at)),
                    static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break; // cut short under us: what was there is all there is
        if (!writeFully(to, std::string_view(buffer, static_cast<std::size_t>(n))))
            return false;
        at += static_cast<std::uintmax_t>(n);
    }
    return true;
}

} // namespace

std::optional<FileError> replaceLog(const std::filesystem::path& path, std::string_view kept, std::uintmax_t from,
                                    std::mutex& appending, const BeforeReplace& beforeReplace)
{
    const std::string name = path.filename().string();
    const std::filesystem::path target = finalTarget(path);
    Descriptor log(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat opened {};
    if (!log.valid() || ::fstat(log.get(), &opened) != 0)
        return failure("Could not write " + name, errno);
    if (!S_ISREG(opened.st_mode))
        return failure("Could not write " + name, EINVAL);
    auto created = createReplacement(target);
    if (!created)
        return failure("Could not write " + name, errno);
    Replacement file{name, Descriptor(created->first), created->second};
    // Most of what came meanwhile is copied and synced here, outside the lock, so appends wait at
    // most for the few lines since and the rename.
    std::uintmax_t at = from;
    if (!writeFully(file.fd.get(), kept) || !copyAppended(log.get(), at, file.fd.get())
        || ::fsync(file.fd.get()) != 0)
        return file.abandon(errno);
    if (beforeReplace && !beforeReplace())
        return FileError{"Writing " + name + " was interrupted."};
    {
        std::lock_guard lock(appending);
        // Replaced or removed meanwhile: the log is someone else's now.
        struct stat now {};
        if (::stat(target.c_str(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
            return file.abandon(ESTALE);
        if (!copyAppended(log.get(), at, file.fd.get()) || ::rename(file.temporary.c_str(), target.c_str()) != 0)
            return file.abandon(errno);
    }
    syncFolder(target.parent_path());
    return std::nullopt;
}

std::optional<FileError> appendLine(const std::filesystem::path& path, std::string_view line)
{
    const std::string name = path.filename().string();
    Descriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid())
        return failure("Could not write " + name, errno);

    std::string bytes;
    bytes.reserve(line.size() + 2);
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
            bytes.push_back('\n');
    }
    bytes.append(line);
    bytes.push_back('\n');
    // The separator, the line and its break go out together, in as few writes as the system allows.
    if (!writeFully(fd.get(), bytes))
        return failure("Could not write " + name, errno);
    if (fd.close() != 0)
        return failure("Could not write " + name, errno);
    return std::nullopt;
}

std::optional<FileError> copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const BeforeReplace& beforePlaced)
{
    const std::string what = "Could not copy " + from.filename().string();
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!source.valid())
        return failure(what, errno);
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return failure(what, errno);
    if (!S_ISREG(st.st_mode))
        return failure(what, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec)))
        return failure(what, EEXIST);
    auto created = createTemporary(to);
    if (!created)
        return failure(what, errno);
    Descriptor target(created->first);
    const std::filesystem::path temporary = created->second;

    auto abandon = [&](int error) {
        if (target.valid())
            target.close();
        ::unlink(temporary.c_str());
        return failure(what, error);
    };
    if (::fchmod(target.get(), st.st_mode & 07777) != 0)
        return abandon(errno);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        if (n == 0)
            break;
        if (!writeFully(target.get(), std::string_view(buffer, static_cast<std::size_t>(n))))
            return abandon(errno);
    }
    if (::fsync(target.get()) != 0)
        return abandon(errno);
    if (target.close() != 0)
        return abandon(errno);
    if (beforePlaced && !beforePlaced())
        return FileError{"Copying " + from.filename().string() + " was interrupted."};
    if (int error = placeWithoutReplacing(temporary, to))
        return abandon(error);
    syncFolder(to.parent_path());
    return std::nullopt;
}

bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b)
{
    FileRead ignored;
    struct stat first {}, second {};
    auto openedA = openForReading(a, ignored, first);
    if (!openedA)
        return false;
    Descriptor fdA(*openedA);
    auto openedB = openForReading(b, ignored, second);
    if (!openedB)
        return false;
    Descriptor fdB(*openedB);
    if (first.st_size != second.st_size)
        return false;
    std::string blockA(65536, '\0'), blockB(65536, '\0');
    for (off_t at = 0; at < first.st_size;) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(off_t{65536}, first.st_size - at));
        // A file cut short under us reads as line breaks: a shorter file then compares unequal.
        if (!readAt(fdA.get(), blockA.data(), length, at) || !readAt(fdB.get(), blockB.data(), length, at))
            return false;
        if (std::string_view(blockA).substr(0, length) != std::string_view(blockB).substr(0, length))
            return false;
        at += static_cast<off_t>(length);
    }
    return true;
}

std::optional<FileError> moveAside(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (int error = placeWithoutReplacing(from, to))
        return failure("Could not move " + from.filename().string() + " aside", error);
    syncFolder(to.parent_path());
    return std::nullopt;
}

namespace {

// The pid in a temporary file's name made by temporaryName(), or nothing for any other name.
std::optional<pid_t> temporaryOwner(const std::string& name)
{
    const std::size_t mark = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2)
        return std::nullopt;
    std::string_view rest = std::string_view(name).substr(mark + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size())
        return std::nullopt;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return std::nullopt;
    long long pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc{} || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// When the process started, in seconds since 1970; nothing when that cannot be told.
std::optional<double> processStart(pid_t pid)
{
    FileRead stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    FileRead system = readAll("/proc/stat");
    if (stat.status != FileRead::Status::ok || system.status != FileRead::Status::ok)
        return std::nullopt;
    // The command name in parentheses may hold blanks and parentheses of its own.
    const std::size_t close = stat.bytes.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.bytes.substr(close + 1));
    std::string field;
    // Fields from the state (the third) on; the start time is the twenty-second.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field))
            return std::nullopt;
    }
    const std::size_t boot = system.bytes.find("\nbtime ");
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot == std::string::npos || ticks <= 0)
        return std::nullopt;
    unsigned long long startTicks = 0;
    long long bootSeconds = 0;
    const std::string bootText = system.bytes.substr(boot + 7, system.bytes.find('\n', boot + 7) - boot - 7);
    if (std::from_chars(field.data(), field.data() + field.size(), startTicks).ec != std::errc{}
        || std::from_chars(bootText.data(), bootText.data() + bootText.size(), bootSeconds).ec != std::errc{})
        return std::nullopt;
    return static_cast<double>(bootSeconds) + static_cast<double>(startTicks) / static_cast<double>(ticks);
}

// Whether the process that wrote a file last changed at `written` (seconds since 1970) may still
// be writing it.
bool writerMayRun(pid_t pid, double written)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // The boot time is kept in whole seconds; a margin keeps the process's own files.
    auto started = processStart(pid);
    return !started || written >= *started - 2;
}

} // namespace

void removeAbandonedTemporaries(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        auto pid = temporaryOwner(name);
        struct stat st {};
        if (!pid || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const double written = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
        if (!writerMayRun(*pid, written))
            ::unlink(entry.path().c_str());
    }
}

} // namespace panefit::fileIO
