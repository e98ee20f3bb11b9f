/*
 * Streams a .tar.xz archive entry by entry from a libarchive reader to a libarchive disk writer.
 * Each entry passes the checks on count, name, top folder, type, rights and announced size before
 * its header is written, and its data is counted again as it comes out. After the reader is set
 * up, every early return goes through finish(), which empties the destination, so a caller finds
 * either the complete tree or an empty folder. Limits and the cancel flag are tested inside the
 * loops, so neither has to wait for the end of a large entry.
 */
#include "updater/safe_unpacker.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace panefit {

namespace fs = std::filesystem;

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Why a path may not be unpacked, or empty when it may.
std::string pathProblem(std::string_view path)
{
    // The name is cut at each slash and whole steps are compared: "a/../b" is refused at its
    // second step, while "a..b" is one step and passes. The loop runs up to and including start ==
    // size, which covers the empty step after a trailing slash.
    if (path.empty())
        return "an entry without a name";
    if (path.front() == '/')
        return "an absolute path";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..")
            return "a path that leads out of the archive";
        start = end + 1;
    }
    return {};
}

// The first name of a path, past any "." steps and empty steps ("./a/b" and "a//b" are in "a");
// empty for the archive's root itself.
std::string_view topName(std::string_view path)
{
    // "./a/b" drops "." and returns "a"; "./" drops to nothing and returns empty. The result
    // points into the caller's string and must not outlive it.
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        const std::string_view step = path.substr(0, end);
        if (!step.empty() && step != ".")
            return step;
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return {};
}

// Removes the contents but leaves the folder itself. Errors are not reported, so the outcome that
// led here stays the one the caller sees.
void emptyFolder(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove_all(entry.path(), ec);
}

std::string errorText(archive* a, const char* fallback)
{
    const char* text = archive_error_string(a);
    return text ? text : fallback;
}

// Every exit after the destination was found empty must pass here, or half an archive would stay
// behind.
UnpackResult finish(const fs::path& destination, UnpackResult::Outcome outcome, std::string reason = {})
{
    if (outcome != UnpackResult::Outcome::unpacked)
        emptyFolder(destination);
    return {outcome, std::move(reason)};
}

} // namespace

UnpackResult unpackSafely(const fs::path& archivePath, const fs::path& destination, const UnpackLimits& limits,
                          const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
{
    using Outcome = UnpackResult::Outcome;
    // This first return does not use finish(): the destination may hold files that were there
    // before, and emptying it would delete them.
    std::error_code ec;
    const auto archiveSize = fs::file_size(archivePath, ec);
    if (ec || !fs::is_directory(destination) || !fs::is_empty(destination))
        return {Outcome::failed, "the staging folder is not ready"};

    // The smart pointers free both libarchive handles on each of the many returns below.
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        return finish(destination, Outcome::failed, errorText(reader.get(), "cannot open the archive"));

    Writer writer(archive_write_disk_new(), &archive_write_free);
    // Entries are written to the staging folder's absolute path, after the checks below refused
    // absolute and ".." names; libarchive's own checks stay on as a second line.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                      ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_TIME);

    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;   // as the headers announce them
    std::uint64_t written = 0; // as they came out of the archive
    std::string top;           // the one top-level name every entry lies in
    archive_entry* entry = nullptr;
    while (true) {
        if (cancel.load())
            return finish(destination, Outcome::cancelled);
        // A warning from libarchive counts as damage too, since anything but ARCHIVE_OK and
        // ARCHIVE_EOF ends the run.
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return finish(destination, Outcome::failed,
                          errorText(reader.get(), "the archive is damaged"));
        const char* rawName = archive_entry_pathname(entry);
        // Copied, because the entry's own path is replaced by the target path further down while
        // messages still need the archived name.
        const std::string name = rawName ? rawName : "";
        auto refuse = [&](const std::string& why) {
            return finish(destination, Outcome::refused, "\"" + name + "\" is " + why + ".");
        };
        // Counted before the other checks. With the default limit the 20000th entry passes and the
        // 20001st is refused.
        if (++entries > limits.maximumEntries)
            return finish(destination, Outcome::refused,
                          "the archive holds more than " + std::to_string(limits.maximumEntries) + " entries.");
        if (const std::string problem = pathProblem(name); !problem.empty())
            return refuse(problem);
        // An update is one folder: a second name at the top is not part of it, and could be
        // anything beside the version's folder.
        if (const std::string_view first = topName(name); !first.empty()) {
            if (top.empty())
                top = first;
            else if (first != top)
                return refuse("beside the archive's one top folder \"" + top + "\"");
        }
        const mode_t type = archive_entry_filetype(entry);
        // A hard link can carry the type of a regular file, so both kinds of link are asked for
        // separately and not left to the type test.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return refuse("neither a plain file nor a folder");
        if (archive_entry_perm(entry) & (S_ISUID | S_ISGID))
            return refuse("marked to run with other rights");
        // The announced sizes refuse an oversized archive before its data is written. An entry may
        // announce no size, which is why the bytes actually read are counted as well.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
            bytes += static_cast<std::uint64_t>(archive_entry_size(entry));
        if (bytes > limits.maximumBytes)
            return finish(destination, Outcome::refused, "the archive unpacks to more than allowed.");

        const std::string target = (destination / name).string();
        archive_entry_set_pathname(entry, target.c_str());
        // Takes write permission from group and others: 0777 becomes 0755 and 0664 becomes 0644.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return finish(destination, Outcome::failed, errorText(writer.get(), "cannot write a file"));
        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int r = ARCHIVE_OK;
            // ARCHIVE_EOF is the regular end of one entry's data; any other value that ends this
            // loop is reported as damage below.
            while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (cancel.load())
                    return finish(destination, Outcome::cancelled);
                // Tested before the block is written, so the data handed to the disk never exceeds
                // the limit.
                written += size;
                if (written > limits.maximumBytes)
                    return finish(destination, Outcome::refused, "the archive unpacks to more than allowed.");
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return finish(destination, Outcome::failed,
                                  errorText(writer.get(), "cannot write a file"));
            }
            if (r != ARCHIVE_EOF)
                return finish(destination, Outcome::failed,
                              errorText(reader.get(), "the archive is damaged"));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return finish(destination, Outcome::failed, errorText(writer.get(), "cannot write a file"));
        // The fraction compares compressed bytes consumed with the archive's size on disk: 5 MB
        // read of a 20 MB archive gives 0.25. It is capped at 1.0.
        if (progress && archiveSize > 0)
            progress(std::min(1.0, static_cast<double>(archive_filter_bytes(reader.get(), -1)) /
                                       static_cast<double>(archiveSize)));
    }
    // Closing carries out work the disk writer puts off, such as the times of folders, so success
    // may only be reported after it.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return finish(destination, Outcome::failed, errorText(writer.get(), "cannot write a file"));
    if (progress)
        progress(1.0);
    return {Outcome::unpacked, {}};
}

} // namespace panefit
