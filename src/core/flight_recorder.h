#pragma once

// The program's own trace for support: every part of Panefit reports noteworthy events here as
// a short kind ("move", "save-failed") and a detail text. Each event is appended as one line to
// "diagnostics.jsonl", the latest are kept in memory, and "snapshot.json" sums up the program's
// state with its latest events when asked. All file work runs on the recorder's own thread, so
// callers on any thread return at once and never wait for the disk; nothing is reported back.
//
// The owner creates one recorder for the process and destroys it last: destruction writes
// everything already queued, then joins the thread.

#include "core/serial_worker.h"
#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace panefit {

class FlightRecorder {
public:
    struct Event {
        WallTime date;
        std::string kind;
        std::string detail;

        friend bool operator==(const Event&, const Event&) = default;
    };

    // The most events kept in memory, and the most a snapshot carries.
    static constexpr std::size_t ledgerLimit = 300;
    static constexpr std::size_t snapshotEventLimit = 50;
    // What a prune reads at most, from the end of the log: the activity log's bound. A month of
    // events fits many times over; a log that lost its line breaks (a crash or a disk fault can
    // leave a gibibyte of NUL bytes) costs no more, and the lines queued behind a prune wait no
    // longer than that much takes to read and write again.
    static constexpr std::size_t pruneLineLimit = 100000;
    static constexpr std::size_t pruneByteLimit = 32 * 1024 * 1024;

    // Touches no file. `clock` is read on the callers' threads, never on the recorder's. A prune
    // reads no more than `pruneLines` lines within the last `pruneBytes` bytes.
    FlightRecorder(std::filesystem::path directory, Clock& clock, std::size_t pruneLines = pruneLineLimit,
                   std::size_t pruneBytes = pruneByteLimit);
    // Writes what is queued, then stops the thread.
    ~FlightRecorder();
    FlightRecorder(const FlightRecorder&) = delete;
    FlightRecorder& operator=(const FlightRecorder&) = delete;

    // Stamps the event now, on the caller's thread, so each thread's events keep their order,
    // then queues it for the ledger and the file.
    void record(std::string kind, std::string detail);
    // Queues dropping the lines of events dated before now − days × 86400 s. Other lines,
    // unreadable ones included, stay exactly as they are; nothing is written when nothing is old.
    // A log past the prune's bound keeps only what lies within it, from its first whole line: the
    // lines before are dropped whatever they hold. A run of NUL bytes is no line and never kept:
    // a crash or a disk fault leaves such holes where lines were being written, and copying one
    // would turn a hole that takes no disk into that many bytes on it.
    void prune(int days);
    // Queues writing "snapshot.json": `dictionary` (a JSON object) plus "writtenAt" (now) and
    // "recentEvents" (the last 50 events of this run, oldest first), pretty printed with sorted
    // keys. Nothing is written when it is not an object or holds a number that is not finite.
    void snapshot(nlohmann::json dictionary);

    // Blocks until everything queued before the call is written. For tests and for quitting.
    void waitUntilWritten();
    // The events held in memory, oldest first, as of the work done so far.
    std::vector<Event> ledger() const;

    const std::filesystem::path& directory() const { return m_directory; }

private:
    void writeEvent(const Event& event);
    void pruneNow(WallTime now, int days);
    void snapshotNow(nlohmann::json dictionary, WallTime now);

    const std::filesystem::path m_directory;
    Clock& m_clock;
    const std::size_t m_pruneLines;
    const std::size_t m_pruneBytes;

    mutable std::mutex m_ledgerMutex;
    std::deque<Event> m_ledger;

    // Last: destroyed first, writing what is queued while the rest is still there.
    SerialWorker m_worker;
};

} // namespace panefit
