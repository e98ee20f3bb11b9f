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

FileRead readLastLines(const std::filesystem::path& path, std::size_t lines)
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

    // Walk back block by block to the start of the line `lines` from the end.
    const off_t size = st.st_size;
    off_t start = 0;
    std::size_t found = 0;
    bool inLine = false;
    char buffer[65536];
    for (off_t blockEnd = size; blockEnd > 0 && found < lines;) {
        const off_t blockStart = blockEnd > off_t{sizeof buffer} ? blockEnd - off_t{sizeof buffer} : 0;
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
            if (inLine && ++found == lines) {
                start = blockStart + static_cast<off_t>(i);
                break;
            }
            inLine = false;
        }
        blockEnd = blockStart;
    }

    result.bytes.resize(static_cast<std::size_t>(size - start));
    if (!readAt(fd.get(), result.bytes.data(), result.bytes.size(), start)) {
        result.status = FileRead::Status::failed;
        result.error = errnoText(errno);
        result.bytes.clear();
    }
    return result;
}

FileRead readAll(const std::filesystem::path& path)
{
    FileRead result;
    struct stat st {};
    auto opened = openForReading(path, result, st);
    if (!opened)
        return result;
    Descriptor fd(*opened);
    if (st.st_size > 0)
        result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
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

std::optional<FileError> writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                         const BeforeReplace& beforeReplace)
{
    const std::string name = path.filename().string();
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path temporary;
    int fdValue = -1;
    for (int attempt = 0; attempt < 100 && fdValue < 0; ++attempt) {
        temporary = folder / temporaryName(path);
        fdValue = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fdValue < 0 && errno != EEXIST)
            break;
    }
    if (fdValue < 0)
        return failure("Could not write " + name, errno);
    Descriptor fd(fdValue);

    auto abandon = [&](int error) {
        if (fd.valid())
            fd.close();
        ::unlink(temporary.c_str());
        return failure("Could not write " + name, error);
    };
    if (!writeFully(fd.get(), bytes))
        return abandon(errno);
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (fd.close() != 0)
        return abandon(errno);
    if (beforeReplace && !beforeReplace())
        return FileError{"Writing " + name + " was interrupted."};
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon(errno);

    // Make the rename itself durable; the document is already complete either way.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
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

std::optional<FileError> copyFile(const std::filesystem::path& from, const std::filesystem::path& to)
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
    Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (!target.valid())
        return failure(what, errno);

    // The target is ours from here. A copy cut short (a full disk) must not stay behind: a later
    // look would take it for a whole copy of the document.
    auto abandon = [&](int error) {
        if (target.valid())
            target.close();
        ::unlink(to.c_str());
        return failure(what, error);
    };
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
    if (target.close() != 0)
        return abandon(errno);
    return std::nullopt;
}

} // namespace panefit::fileIO
