#pragma once

// The history of what Panefit did to windows, "activity.jsonl" in the data folder: one JSON
// object per line, appended as things happen, read back from the end, pruned by age. No
// operation reports an error: a failed append loses that one entry, a failed read gives an empty
// list, and a log that could not be read is never rewritten.

#include "core/activity_entry.h"
#include "platform/time/clock.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace panefit {

class ActivityLog {
public:
    // `clock` gives "now" for pruning; the log keeps a reference to it.
    ActivityLog(const std::filesystem::path& directory, Clock& clock);

    // directory / "activity.jsonl".
    const std::filesystem::path& url() const { return m_url; }

    // Adds the entry as one line at the end, creating the folder and file when missing.
    void append(const ActivityEntry& entry);
    // The entries of the last `limit` lines, newest first, found within the file's last
    // fileIO::tailLimit bytes whatever it holds. A line that does not decode is skipped but still
    // counts toward `limit`.
    std::vector<ActivityEntry> recent(std::size_t limit) const;
    // Keeps the entries dated at or after now − days × 86400 s, of the newest 100,000 lines
    // within the file's last pruneByteLimit bytes, oldest first, each written again; lines that do
    // not decode are dropped. Leaves the file alone when it could not be read.
    void prune(int days);

    // The most lines a prune keeps.
    static constexpr std::size_t pruneLineLimit = 100000;
    // The most a prune reads from the end: room for that many lines of ordinary length, and a
    // bound on what a log that lost its line breaks costs before it is written again.
    static constexpr std::size_t pruneByteLimit = 32 * 1024 * 1024;

private:
    std::filesystem::path m_url;
    Clock* m_clock;
};

} // namespace panefit
