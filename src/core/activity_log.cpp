#include "core/activity_log.h"

#include "core/file_io.h"
#include "core/log_lines.h"

#include <chrono>

namespace panefit {

ActivityLog::ActivityLog(const std::filesystem::path& directory, Clock& clock)
    : m_url(directory / "activity.jsonl"), m_clock(&clock)
{
}

void ActivityLog::append(const ActivityEntry& entry)
{
    auto line = entry.encodeLine();
    if (!line)
        return;
    fileIO::createFolders(m_url.parent_path());
    fileIO::appendLine(m_url, *line);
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
    FileRead file = fileIO::readLastLines(m_url, limit);
    if (file.status != FileRead::Status::ok)
        return {};
    return newestFirst(file.bytes, limit);
}

void ActivityLog::prune(int days)
{
    FileRead file = fileIO::readLastLines(m_url, pruneLineLimit, pruneByteLimit);
    if (file.status == FileRead::Status::failed)
        return;
    const WallTime cutoff = m_clock->now() - std::chrono::seconds(std::int64_t{days} * 86400);
    std::vector<ActivityEntry> entries = newestFirst(file.bytes, pruneLineLimit);

    std::string text;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->date < cutoff)
            continue;
        if (auto line = it->encodeLine()) {
            text += *line;
            text += '\n';
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(m_url.parent_path(), ec))
        return;
    fileIO::writeAtomically(m_url, text);
}

} // namespace panefit
