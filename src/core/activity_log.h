#pragma once

// The history of what Panefit did to windows, "activity.jsonl" in the data folder: one JSON
// object per line, appended as things happen, read back from the end, pruned by age. No
// operation reports an error: a failed append loses that one entry, a failed read gives an empty
// list, and a log that could not be read is never rewritten.
//
// A prune reads, decodes and may write again a month of entries, so it runs on the log's own
// worker thread: prune() hands it over and returns. Copies of a log are handles on the same log:
// they share the worker, and their appends take turns with the prune's last step, so whatever any
// of them appends while a prune runs ends up after the lines it keeps. (Logs made separately over
// one file do not know of each other; hand copies around instead.) The last handle to go waits
// for a prune still running.

#include "core/activity_entry.h"
#include "platform/time/clock.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace panefit {

class ActivityLog {
public:
    // `clock` gives "now" for pruning, read on the thread that asks for the prune; the log keeps
    // a reference to it.
    ActivityLog(const std::filesystem::path& directory, Clock& clock);
    // Copies share the log; a move copies too, so no handle is ever left empty.
    ActivityLog(const ActivityLog&) = default;
    ActivityLog& operator=(const ActivityLog&) = default;

    // directory / "activity.jsonl".
    const std::filesystem::path& url() const;

    // Adds the entry as one line at the end, creating the folder and file when missing.
    void append(const ActivityEntry& entry);
    // The entries of the last `limit` lines, newest first, found within the file's last
    // fileIO::tailLimit bytes whatever it holds. A line that does not decode is skipped but still
    // counts toward `limit`. Right while a prune runs too: until the log is replaced it holds
    // every line, and what replaces it holds every line kept or appended.
    std::vector<ActivityEntry> recent(std::size_t limit) const;
    // Hands the worker a prune and returns at once. It keeps the entries dated at or after
    // now − days × 86400 s (now as of this call) of the newest pruneLineLimit lines within the
    // file's last pruneByteLimit bytes, oldest first, each line as it stands; lines that do not
    // decode go. The file is written again (atomically) only when that drops something or the
    // log reaches past those bounds; entries appended meanwhile follow the kept ones. A missing
    // log, or one that could not be read, is left alone.
    void prune(int days);
    // Blocks until every prune handed over before the call has finished. For tests and
    // benchmarks.
    void waitUntilPruned();

    // Where a prune stands when it calls the hook below, on the worker thread.
    enum class PruneStep {
        // The tail is read; what is appended from here on is not in what was read.
        read,
        // The new file holds the kept lines and what was appended since the read, synced; what is
        // appended from here on is copied in, under the appends' lock, just before it replaces
        // the log.
        replacing,
    };
    // For tests that hold a prune at a step (the hook blocks) to append or read meanwhile. Set it
    // before handing a prune over; it serves every handle on this log.
    void setPruneHook(std::function<void(PruneStep)> hook);

    // The most lines a prune keeps.
    static constexpr std::size_t pruneLineLimit = 100000;
    // The most a prune reads from the end: room for that many lines of ordinary length, and a
    // bound on what a log that lost its line breaks costs before it is written again.
    static constexpr std::size_t pruneByteLimit = 32 * 1024 * 1024;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace panefit
