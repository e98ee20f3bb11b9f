#pragma once

// The few ways Panefit touches files in its data folder: read a whole file (telling "no file"
// apart from "a file that could not be read"), replace a document atomically, and append one
// line to a log. Failures come back as values with a sentence the user can read.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace panefit {

// A failed file operation, in words shown to the user ("Could not write settings.json: No space
// left on device.").
struct FileError {
    std::string description;

    friend bool operator==(const FileError&, const FileError&) = default;
};

struct FileRead {
    enum class Status {
        ok,
        // Nothing at the path (or a path through a file, where nothing can be).
        missing,
        // Something is there but could not be read: permissions, an I/O error, a folder or
        // anything else that is not a regular file.
        failed,
        // A regular file larger than the reader's limit; nothing of it was read.
        tooLarge,
    };
    Status status = Status::missing;
    std::string bytes;
    // Where the bytes start in the file: 0 for a whole file, more for a tail.
    std::uintmax_t offset = 0;
    // Set when status is failed.
    std::string error;
};

namespace fileIO {

// Reads a whole regular file of at most `limit` bytes; a larger one (also one that grows past the
// limit while it is read) comes back as tooLarge with no bytes, so a huge file costs no memory.
FileRead readAll(const std::filesystem::path& path,
                 std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max());

// The most a tail read takes from the end of a log unless told otherwise: hundreds of lines of
// any ordinary length, and a bound on what a log that lost its line breaks (a crash or a disk
// fault can leave megabytes of NUL bytes) costs in memory and time.
inline constexpr std::size_t tailLimit = 4 * 1024 * 1024;

// The last `lines` lines of a log (lines between "\n" bytes; empty ones do not count), read
// backwards from the end in blocks, so the cost follows what is asked for, not the file's length.
// The bytes start at the first of those lines and run to the end of the file as it was opened.
// Nothing before the last `byteLimit` bytes is read: when those hold fewer lines, the bytes start
// at the first whole line among them, and a line cut by the bound is left out.
FileRead readLastLines(const std::filesystem::path& path, std::size_t lines, std::size_t byteLimit = tailLimit);

// Creates the folder and any missing parents; an existing folder is fine.
std::optional<FileError> createFolders(const std::filesystem::path& folder);

// Called after the new content is written and synced to a temporary file beside the target,
// before it replaces the target; returning false abandons the write right there (the temporary
// file stays, the target is untouched), as a crash at that moment would.
using BeforeReplace = std::function<bool()>;

// Writes `bytes` to a new temporary file in the target's folder, syncs it, and renames it over
// `path`, so the previous file stays whole until the new one is complete. The folder must exist.
// A `path` that is a symbolic link (a document kept in a dotfile repository) is written through:
// the link's final target is replaced and the link stays. A file that exists keeps its
// permissions.
std::optional<FileError> writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                                         const BeforeReplace& beforeReplace = {});

// Replaces a log that threads of this process may still be appending to with `kept` followed by
// everything appended to it from byte `from` on (where what `kept` came from ended), so no line
// written meanwhile is lost. Like writeAtomically: a temporary file in the same folder takes
// `kept` and the appended bytes so far, is synced, and replaces the log by a rename; the log's
// permissions stay, and a symbolic link is written through. Every append takes `appending`; the
// bytes appended after the sync are copied over, and the rename made, under it, so nothing lands
// in the file being replaced. Those last bytes are not synced, as no append is. Fails, leaving
// the log as it was, when it has gone, shrunk below `from` or been replaced meanwhile.
std::optional<FileError> replaceLog(const std::filesystem::path& path, std::string_view kept, std::uintmax_t from,
                                    std::mutex& appending, const BeforeReplace& beforeReplace = {});

// Appends `line` and "\n" to the file, creating it when missing and never truncating it. When
// the file does not end in a line break (an append torn by a crash), a line break goes first so
// the new line stays readable. The folder must exist.
std::optional<FileError> appendLine(const std::filesystem::path& path, std::string_view line);

// Copies a file with its permissions; fails when the target already exists. The copy is written
// to a temporary file beside the target, synced, and only then given the target's name, so a
// copy cut short by a crash or a full disk never stands under that name. `beforePlaced` runs
// between the two, as `beforeReplace` does for a write.
std::optional<FileError> copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const BeforeReplace& beforePlaced = {});

// Whether the two paths hold regular files with the same bytes; compared block by block, so
// memory does not follow the files' size.
bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b);

// Gives `from` the name `to` in the same folder unless something already has that name; `from`
// itself is moved, never copied.
std::optional<FileError> moveAside(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that writes into `folder` left behind when their process ended
// before the rename (".<name>.tmp-<pid>-<n>"): those whose process no longer runs, or runs but
// started after the file was last written (the number was reused). Anything else stays.
void removeAbandonedTemporaries(const std::filesystem::path& folder);

} // namespace fileIO

} // namespace panefit
