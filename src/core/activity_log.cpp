#include "core/activity_log.h"

#include "core/file_io.h"
#include "core/log_lines.h"
#include "core/serial_worker.h"

#include <chrono>
#include <mutex>

namespace panefit {

struct ActivityLog::Shared {
    Shared(std::filesystem::path url, Clock& clock) : url(std::move(url)), clock(clock) {}

    void pruneNow(WallTime now, int days);
    void reach(PruneStep step) const
    {
        if (hook)
            hook(step);
    }

    const std::filesystem::path url;
    Clock& clock;
    // Taken by every append while it writes, and by a prune for the lines appended last and the
    // rename: no line can land in the file being replaced.
    std::mutex appending;
    std::function<void(PruneStep)> hook;
    // Last: destroyed first, finishing a prune still running while the rest is there.
    SerialWorker worker;
};

ActivityLog::ActivityLog(const std::filesystem::path& directory, Clock& clock)
    : m_shared(std::make_shared<Shared>(directory / "activity.jsonl", clock))
{
}

const std::filesystem::path& ActivityLog::url() const { return m_shared->url; }

void ActivityLog::append(const ActivityEntry& entry)
{
    auto line = entry.encodeLine();
    if (!line)
        return;
    std::lock_guard lock(m_shared->appending);
    fileIO::createFolders(m_shared->url.parent_path());
    fileIO::appendLine(m_shared->url, *line);
}

namespace {

std::vector<ActivityEntry> newestFirst(const std::string& bytes, std::size_t limit)
{
    std::vector<ActivityEntry> result;
    std::vector<std::string_view> lines = logLines::split(bytes);
    const std::size_t first = lines.size() > limit ? lines.size() - limit : 0;
    result.reserve(lines.size() - first);
    for (std::size_t i = lines.size(); i > first; --i)
        if (auto entry = ActivityEntry::decodeLine(lines[i - 1]))
            result.push_back(std::move(*entry));
    return result;
}

} // namespace

std::vector<ActivityEntry> ActivityLog::recent(std::size_t limit) const
{
    // The log can hold a month of moves, or whatever a crash left; only its end is read.
    FileRead file = fileIO::readLastLines(m_shared->url, limit);
    if (file.status != FileRead::Status::ok)
        return {};
    return newestFirst(file.bytes, limit);
}

void ActivityLog::prune(int days)
{
    const WallTime now = m_shared->clock.now();
    // The worker belongs to the shared state, which outlives every job it runs.
    m_shared->worker.enqueue([shared = m_shared.get(), now, days] { shared->pruneNow(now, days); });
}

void ActivityLog::waitUntilPruned() { m_shared->worker.waitUntilDone(); }

void ActivityLog::setPruneHook(std::function<void(PruneStep)> hook) { m_shared->hook = std::move(hook); }

void ActivityLog::Shared::pruneNow(WallTime now, int days)
{
    FileRead file = fileIO::readLastLines(url, pruneLineLimit, pruneByteLimit);
    if (file.status != FileRead::Status::ok)
        return;
    // A last line without its line break may be an append still being written: it is not part of
    // what was read, and comes over whole with what follows it. NUL bytes there are no such
    // line but a hole a crash left, which goes with what is dropped.
    std::string& bytes = file.bytes;
    const std::size_t lastBreak = bytes.rfind('\n');
    const std::size_t whole = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    if (bytes.find('\0', whole) == std::string::npos)
        bytes.resize(whole);
    const std::uintmax_t readEnd = file.offset + bytes.size();
    reach(PruneStep::read);

    // Lines stay as they stand: encoding each entry again would double what the prune costs.
    const WallTime cutoff = now - std::chrono::seconds(std::int64_t{days} * 86400);
    const bool dropped = logLines::keepLines(bytes, logLines::split(bytes), [&](std::string_view line) {
        auto entry = ActivityEntry::decodeLine(line);
        return entry && entry->date >= cutoff;
    }) > 0;
    // Nothing to drop: the log stays as it is, the same file.
    if (!dropped && file.offset == 0)
        return;
    fileIO::replaceLog(url, bytes, readEnd, appending, [this] {
        reach(PruneStep::replacing);
        return true;
    });
}

} // namespace panefit
