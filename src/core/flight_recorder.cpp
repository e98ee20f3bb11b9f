/*
 * Turns events into JSON lines and runs the log's upkeep as queued jobs. Public calls read the
 * clock and hand a job to the worker, where the private methods do the file work in queue order; a
 * snapshot therefore carries the events recorded before it was requested. The ledger is shared
 * between that thread and callers of ledger(), so its mutex guards it, while the file work runs
 * outside the lock.
 */
#include "core/flight_recorder.h"

#include "core/file_io.h"
#include "core/log_lines.h"
#include "engine/iso_date.h"

#include <cmath>

namespace panefit {

namespace {

using nlohmann::json;

// Keys in the order people read them; a snapshot re-sorts them.
nlohmann::ordered_json eventJson(const FlightRecorder::Event& e)
{
    nlohmann::ordered_json j;
    j["date"] = isoDate::format(e.date);
    j["kind"] = e.kind;
    j["detail"] = e.detail;
    return j;
}

// Gives a date only for an object whose date, kind and detail are all strings; pruneNow keeps a
// line that yields none.
std::optional<WallTime> eventDate(std::string_view line)
{
    // With exceptions off, malformed text parses to a discarded value, which is no object and so
    // fails the next check.
    json j = json::parse(line, nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    auto date = j.find("date");
    auto kind = j.find("kind");
    auto detail = j.find("detail");
    if (date == j.end() || kind == j.end() || detail == j.end() || !date->is_string() || !kind->is_string()
        || !detail->is_string())
        return std::nullopt;
    return isoDate::parse(date->get_ref<const std::string&>());
}

// Whether every number in the value can be written as JSON (NaN and infinities cannot).
bool writable(const json& j)
{
    // Neither a binary nor a discarded value has a JSON text form, so one nested at any depth
    // rejects the whole value.
    if (j.is_binary() || j.is_discarded())
        return false;
    if (j.is_number_float())
        return std::isfinite(j.get<double>());
    if (j.is_structured())
        for (const auto& element : j)
            if (!writable(element))
                return false;
    return true;
}

} // namespace

FlightRecorder::FlightRecorder(std::filesystem::path directory, Clock& clock, std::size_t pruneLines,
                               std::size_t pruneBytes)
    : m_directory(std::move(directory)), m_clock(clock), m_pruneLines(pruneLines), m_pruneBytes(pruneBytes)
{
}

FlightRecorder::~FlightRecorder() = default;

void FlightRecorder::waitUntilWritten() { m_worker.waitUntilDone(); }

std::vector<FlightRecorder::Event> FlightRecorder::ledger() const
{
    std::lock_guard lock(m_ledgerMutex);
    return {m_ledger.begin(), m_ledger.end()};
}

void FlightRecorder::record(std::string kind, std::string detail)
{
    Event event{m_clock.now(), std::move(kind), std::move(detail)};
    m_worker.enqueue([this, event = std::move(event)] { writeEvent(event); });
}

void FlightRecorder::prune(int days)
{
    // Taken before queueing, so the cutoff counts from the request however long the job waits.
    const WallTime now = m_clock.now();
    m_worker.enqueue([this, now, days] { pruneNow(now, days); });
}

void FlightRecorder::snapshot(json dictionary)
{
    const WallTime now = m_clock.now();
    m_worker.enqueue(
        [this, now, dictionary = std::move(dictionary)]() mutable { snapshotNow(std::move(dictionary), now); });
}

void FlightRecorder::writeEvent(const Event& event)
{
    {
        std::lock_guard lock(m_ledgerMutex);
        m_ledger.push_back(event);
        if (m_ledger.size() > ledgerLimit)
            m_ledger.pop_front();
    }
    // Indent -1 keeps the event on one line, with line breaks inside strings escaped. Invalid
    // UTF-8 is replaced, where the default handler would throw.
    const std::string line = eventJson(event).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    fileIO::createFolders(m_directory);
    fileIO::appendLine(m_directory / "diagnostics.jsonl", line);
}

void FlightRecorder::pruneNow(WallTime now, int days)
{
    const std::filesystem::path url = m_directory / "diagnostics.jsonl";
    FileRead file = fileIO::readLastLines(url, m_pruneLines, m_pruneBytes);
    if (file.status != FileRead::Status::ok)
        return;
    // Only this thread writes the log, so its length now is its length at the read.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(url, ec);
    // True when the read left out the start of the file: a 40 MiB log of which 32 MiB was read is
    // rewritten even if no line is old.
    const bool cut = !ec && size > file.bytes.size();

    // The 64-bit product matters: from 24856 days on, the seconds no longer fit a 32-bit int.
    const WallTime cutoff = now - std::chrono::seconds(std::int64_t{days} * 86400);
    std::string& bytes = file.bytes;
    // NUL bytes go wherever they stand, so a log holding any is written again without them.
    const bool holes = bytes.find('\0') != std::string::npos;
    // A line dated exactly at the cutoff stays.
    const bool dropped = logLines::keepLines(bytes, logLines::splitText(bytes), [&](std::string_view line) {
        auto date = eventDate(line);
        return !date || *date >= cutoff;
    }) > 0;
    if (dropped || holes || cut)
        fileIO::writeAtomically(url, bytes);
}

void FlightRecorder::snapshotNow(json dictionary, WallTime now)
{
    if (!dictionary.is_object() || !writable(dictionary))
        return;
    json events = json::array();
    {
        std::lock_guard lock(m_ledgerMutex);
        // With 300 events this starts at 250; with 20 it starts at 0, as the unsigned subtraction
        // would wrap around.
        const std::size_t first = m_ledger.size() > snapshotEventLimit ? m_ledger.size() - snapshotEventLimit : 0;
        for (std::size_t i = first; i < m_ledger.size(); ++i)
            events.push_back(json(eventJson(m_ledger[i])));
    }
    // These two keys replace any of the same name in the caller's object.
    dictionary["writtenAt"] = isoDate::format(now);
    dictionary["recentEvents"] = std::move(events);
    std::string bytes = dictionary.dump(2, ' ', false, json::error_handler_t::replace);
    bytes.push_back('\n');
    if (fileIO::createFolders(m_directory))
        return;
    fileIO::writeAtomically(m_directory / "snapshot.json", bytes);
}

} // namespace panefit
