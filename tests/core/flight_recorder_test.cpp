/*
 * Checks that FlightRecorder keeps recent events in memory while it appends them to a log of JSON
 * lines, writes snapshots and prunes old lines. A test usually queues work with record, snapshot
 * or prune, calls waitUntilWritten, and then reads the files, because a write may come after the
 * call that asked for it. The fixture gives each test a temporary home and a clock that the test
 * moves by hand, so dates can be compared exactly. The prune tests build the log themselves, with
 * old events, torn lines and holes of NUL bytes, and check what is left.
 */
#include "core/flight_recorder.h"

#include "core/core_test_files.h"
#include "core/log_lines.h"
#include "core/settings_store.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include <sys/stat.h>

namespace panefit {
namespace {

using nlohmann::json;
using testing::at;
using testing::bytesReadSoFar;
using testing::readText;
using testing::writeText;

// A 30 day prune from here has its cutoff at 2026-11-10T12:00:00Z, and the events made 40 days old
// fall on 2026-10-31.
const WallTime kNow = at("2026-12-10T12:00:00Z");

std::vector<json> linesOf(const std::filesystem::path& path)
{
    // Held in a variable because split hands out views into it, which must stay valid through the
    // loop.
    std::string text = readText(path);
    std::vector<json> out;
    // parse throws on a line that is not JSON, so a log with a torn line has to be split and
    // checked by hand instead.
    for (std::string_view line : logLines::split(text))
        out.push_back(json::parse(line));
    return out;
}

// The json object sorts its keys, so the text runs date, detail, kind. The recorder's own lines
// put kind before detail, so compare the two as parsed JSON and not as text.
std::string eventLine(WallTime date, const std::string& kind)
{
    return json{{"date", isoDate::format(date)}, {"kind", kind}, {"detail", "d"}}.dump();
}

// Writes `head`, then `nuls` NUL bytes as a hole that takes no disk (what a crash or a disk fault
// can leave), then `tail`.
void writeWithHole(const std::filesystem::path& path, const std::string& head, std::uintmax_t nuls,
                   const std::string& tail)
{
    writeText(path, head);
    // Growing the file this way makes the new bytes read as NUL without writing them. With nuls at
    // 0 the size stays the same.
    std::filesystem::resize_file(path, head.size() + nuls);
    // Append mode puts the tail behind the hole; a plain ofstream would empty the file first. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

// The disk the file takes, in bytes.
long long diskUse(const std::filesystem::path& path)
{
    struct stat st {};
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so a hole
    // adds nothing here although file_size includes it. A failed stat gives -1.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512 : -1;
}

// Members are built from top to bottom, so folder and time must stand before the recorder that
// takes them. They are destroyed in reverse, which ends the recorder while its clock and the
// temporary home still exist.
class FlightRecorderTest : public ::testing::Test {
protected:
    testing::TempHome home;
    sim::VirtualTime time{kNow};
    std::filesystem::path folder = SettingsStore::defaultDirectory();
    std::filesystem::path log = folder / "diagnostics.jsonl";
    std::filesystem::path snapshotFile = folder / "snapshot.json";
    FlightRecorder recorder{folder, time};
};

// One event more than the ledger holds: of details 0 to 300, the ledger drops 0 and starts at 1,
// while the log keeps all 301 lines. The clock moves one second after each record, so event 300 is
// dated 300 seconds after kNow.
TEST_F(FlightRecorderTest, LedgerKeepsTheLatestWhileTheFileKeepsEverything)
{
    EXPECT_FALSE(std::filesystem::exists(folder)) << "creating a recorder touches no file";
    for (int i = 0; i < 301; ++i) {
        recorder.record("move", std::to_string(i));
        time.advance(std::chrono::seconds(1));
    }
    recorder.waitUntilWritten();

    std::vector<FlightRecorder::Event> ledger = recorder.ledger();
    ASSERT_EQ(ledger.size(), FlightRecorder::ledgerLimit);
    EXPECT_EQ(ledger.front().detail, "1");
    EXPECT_EQ(ledger.back().detail, "300");
    EXPECT_EQ(ledger.back().date, kNow + std::chrono::seconds(300));

    std::vector<json> lines = linesOf(log);
    ASSERT_EQ(lines.size(), 301u);
    EXPECT_EQ(lines[0], (json{{"date", "2026-12-10T12:00:00Z"}, {"kind", "move"}, {"detail", "0"}}));
    EXPECT_EQ(lines[300]["detail"], "300");
}

// The snapshot takes the end of the ledger: 120 records leave details 70 to 119, while 10 records
// are fewer than fifty and all go in, 0 to 9.
TEST_F(FlightRecorderTest, SnapshotCarriesTheLatestFiftyEventsAndItsOwnDate)
{
    struct Row {
        const char* name;
        int records;
        std::string firstDetail;
    };
    const Row rows[] = {{"ten records", 10, "0"}, {"a hundred and twenty", 120, "70"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row starts with an empty ledger, so the details counted below
        // come from this row alone.
        FlightRecorder fresh(folder, time);
        for (int i = 0; i < row.records; ++i)
            fresh.record("k", std::to_string(i));
        // The caller's writtenAt has to give way to the recorder's date, while its other keys pass
        // through unchanged.
        fresh.snapshot(json{{"writtenAt", "mine"}, {"version", "1.0"}, {"layouts", json::array({"Work"})}});
        fresh.waitUntilWritten();

        std::string text = readText(snapshotFile);
        json snapshot = json::parse(text);
        EXPECT_EQ(text, snapshot.dump(2) + "\n") << "pretty printed with sorted keys";
        EXPECT_EQ(snapshot["writtenAt"], "2026-12-10T12:00:00Z");
        EXPECT_EQ(snapshot["version"], "1.0");
        const json& events = snapshot["recentEvents"];
        ASSERT_EQ(events.size(), std::min<std::size_t>(row.records, 50));
        EXPECT_EQ(events.front()["detail"], row.firstDetail);
        EXPECT_EQ(events.back()["detail"], std::to_string(row.records - 1));
        EXPECT_EQ(events.back()["date"], "2026-12-10T12:00:00Z");
    }
}

// JSON has no NaN or infinity, and the json library would write them as null, so such a state has
// to be refused before it reaches the file, however deeply the number is nested.
TEST_F(FlightRecorderTest, ASnapshotThatCannotBeJsonWritesNothing)
{
    recorder.snapshot(json{{"state", "first"}});
    recorder.waitUntilWritten();
    const std::string first = readText(snapshotFile);

    recorder.snapshot(json{{"gap", std::numeric_limits<double>::quiet_NaN()}});
    recorder.snapshot(json{{"nested", {{"values", {1.0, std::numeric_limits<double>::infinity()}}}}});
    // An array has no keys, so there is nowhere to add writtenAt and recentEvents.
    recorder.snapshot(json::array({1, 2}));
    // The byte E9 opens a three-byte UTF-8 character that the string does not finish. It comes
    // back as one replacement character, EF BF BD.
    recorder.snapshot(json{{"title", "Caf\xe9"}});
    recorder.waitUntilWritten();
    json last = json::parse(readText(snapshotFile));
    EXPECT_EQ(last["title"], "Caf\xEF\xBF\xBD") << "invalid UTF-8 is replaced, not a failed write";
    EXPECT_NE(readText(snapshotFile), first);

    // A good snapshot is on disk now, so this shows that a refused one leaves the earlier file in
    // place and does not empty it.
    recorder.snapshot(json{{"gap", std::numeric_limits<double>::quiet_NaN()}});
    recorder.waitUntilWritten();
    EXPECT_EQ(json::parse(readText(snapshotFile)), last);
}

// A line goes only if it parses as an event dated before the cutoff, so text that cannot be read
// stays, and so does an event exactly 30 days old. With nothing to drop the file keeps even its
// blank line and its missing last line break; once a line is dropped, the rewritten file ends each
// kept line with a break.
TEST_F(FlightRecorderTest, PruneDropsOnlyOldEventsAndKeepsOtherLinesVerbatim)
{
    const std::string young = eventLine(kNow - std::chrono::hours(24), "young");
    const std::string old = eventLine(kNow - std::chrono::hours(24 * 40), "old");
    const std::string atCutoff = eventLine(kNow - std::chrono::hours(24 * 30), "cutoff");
    const std::string unreadable = "{\"date\": \"garbled";
    const std::string notUtf8 = "{\"kind\":\"\xff\"}";

    struct Row {
        const char* name;
        std::string before;
        std::string after;
    };
    const Row rows[] = {
        {"nothing old: untouched byte for byte", young + "\n\n" + unreadable + "\n" + notUtf8 + "\n" + young,
         young + "\n\n" + unreadable + "\n" + notUtf8 + "\n" + young},
        {"one old event", old + "\n" + unreadable + "\n" + young + "\n", unreadable + "\n" + young + "\n"},
        {"only old events", old + "\n" + old, ""},
        {"an event at the cutoff stays", old + "\n" + atCutoff + "\n" + notUtf8, atCutoff + "\n" + notUtf8 + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(log, row.before);
        recorder.prune(30);
        // Without this wait the next row could overwrite the log while the prune of this one is
        // still at work on it.
        recorder.waitUntilWritten();
        EXPECT_EQ(readText(log), row.after);
    }

    std::filesystem::remove_all(folder);
    recorder.prune(30);
    recorder.waitUntilWritten();
    EXPECT_FALSE(std::filesystem::exists(folder)) << "pruning a missing log creates nothing";
}

// The prune looks only at the end of the log, at most 3 lines and 4096 bytes here, and a line cut
// by the byte bound is dropped. The line bound counts old events too: of a, old, b, c the last
// three are old, b, c, and dropping the old one leaves b and c without bringing a back.
TEST_F(FlightRecorderTest, ALogPastThePruneBoundKeepsItsLastWholeLines)
{
    constexpr std::size_t lineBound = 3;
    constexpr std::size_t byteBound = 4096;
    FlightRecorder bounded(folder, time, lineBound, byteBound);
    const std::string old = eventLine(kNow - std::chrono::hours(24 * 40), "old");
    auto young = [](const std::string& kind) { return eventLine(kNow - std::chrono::hours(1), kind); };
    const std::uintmax_t mebibyte = 1 << 20;
    // Spelled out as text because the key order is the recorder's own, not the sorted one that
    // eventLine gives.
    const std::string launched = R"({"date":"2026-12-10T12:00:00Z","kind":"launch","detail":"after the prune"})" "\n";

    struct Row {
        const char* name;
        std::string head;
        std::uintmax_t nuls;
        std::string tail;
        std::string after;
    };
    const Row rows[] = {
        {"NUL bytes behind an old event", old + "\n", mebibyte, "", ""},
        {"NUL bytes, then an event", old + "\n", mebibyte, "\n" + young("a") + "\n", young("a") + "\n"},
        {"NUL bytes, then an event with no line break", "", mebibyte, "\n" + young("a"), young("a") + "\n"},
        {"a line longer than the bound, nothing old", std::string(byteBound, 'x') + "\n" + young("a") + "\n", 0, "",
         young("a") + "\n"},
        {"more lines than the bound, nothing old",
         young("a") + "\n" + young("b") + "\n" + young("c") + "\n" + young("d") + "\n", 0, "",
         young("b") + "\n" + young("c") + "\n" + young("d") + "\n"},
        {"an old event among the lines kept", young("a") + "\n" + old + "\n" + young("b") + "\n" + young("c"), 0, "",
         young("b") + "\n" + young("c") + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeWithHole(log, row.head, row.nuls, row.tail);
        bounded.prune(30);
        // Queued straight behind the prune, so it must land after the kept lines and on a line of
        // its own, even where the log ended without a line break.
        bounded.record("launch", "after the prune");
        bounded.waitUntilWritten();
        const std::uintmax_t size = std::filesystem::file_size(log);
        EXPECT_LE(size, byteBound);
        EXPECT_LE(diskUse(log), static_cast<long long>(byteBound));
        if (size <= byteBound) { // a long log's bytes would swamp the message
            EXPECT_EQ(readText(log), row.after + launched);
        }
    }
}

TEST_F(FlightRecorderTest, ARunOfNulBytesWithinThePruneIsNoLineToKeep)
{
    // A hole of a mebibyte within what the prune reads: kept as a line, it would become a
    // mebibyte on disk.
    const std::uintmax_t hole = 1 << 20;
    const std::string old = eventLine(kNow - std::chrono::hours(24 * 40), "old");
    const std::string young = eventLine(kNow - std::chrono::hours(1), "young");
    // Cut off inside its date, so no age can be read from it and the prune has to keep it.
    const std::string torn = "{\"date\":\"2026-12-";
    struct Row {
        const char* name;
        std::string head;
        std::string tail;
        std::string after;
    };
    // The NUL bytes alone cause a rewrite, as the second row has no old event. In the third row
    // the run stands where a line break was lost, so the text on each side becomes its own line.
    const Row rows[] = {
        {"a line of its own beside an old event", old + "\n", "\n" + young + "\n", young + "\n"},
        {"a line of its own among young events", young + "\n", "\n" + young + "\n", young + "\n" + young + "\n"},
        {"the end of a torn line and the start of the next", young + "\n" + torn, young + "\n",
         young + "\n" + torn + "\n" + young + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeWithHole(log, row.head, hole, row.tail);
        recorder.prune(30);
        recorder.waitUntilWritten();
        EXPECT_LT(diskUse(log), 64 * 1024);
        // A mebibyte of NUL bytes would swamp the message.
        ASSERT_LT(std::filesystem::file_size(log), hole) << "the hole was kept";
        EXPECT_EQ(readText(log), row.after);
    }
}

TEST_F(FlightRecorderTest, PruningAGibibyteOfNulBytesReadsOnlyTheBound)
{
    // A sparse gibibyte behind an event older than the retention: reading it whole would cost a
    // gibibyte of memory, and writing it back a gibibyte of disk.
    writeWithHole(log, eventLine(kNow - std::chrono::hours(24 * 40), "old") + "\n", 1LL << 30, "");
    // The count covers the whole process, so it includes reads made on another thread. It is taken
    // after the file is built and compared before linesOf reads the log, to leave the test's own
    // reading out.
    const auto before = bytesReadSoFar();
    if (!before)
        GTEST_SKIP() << "the system keeps no count of bytes read";
    recorder.prune(30);
    recorder.record("launch", "first");
    recorder.waitUntilWritten();
    // The extra 64 KiB leaves room for small reads besides the prune, such as the one that fetches
    // the count itself.
    EXPECT_LT(*bytesReadSoFar() - *before, static_cast<long long>(FlightRecorder::pruneByteLimit) + 65536);
    const std::vector<json> lines = linesOf(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["detail"], "first");
    EXPECT_LT(std::filesystem::file_size(log), 4096u);
}

// Lines of the two threads may mix in any way, but the details of one thread must still rise by
// one.
TEST_F(FlightRecorderTest, LinesFromTwoThreadsKeepEachCallersOrder)
{
    constexpr int perThread = 500;
    auto writer = [this](const std::string& name) {
        for (int i = 0; i < perThread; ++i)
            recorder.record(name, std::to_string(i));
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    // Both threads are joined first, so all 1000 records are queued before the wait begins.
    recorder.waitUntilWritten();

    // Holds the detail expected next for each kind, and ends as the number of lines seen for it.
    std::map<std::string, int> next{{"a", 0}, {"b", 0}};
    for (const json& line : linesOf(log)) {
        const std::string kind = line["kind"];
        EXPECT_EQ(line["detail"], std::to_string(next[kind])) << kind;
        ++next[kind];
    }
    EXPECT_EQ(next["a"], perThread);
    EXPECT_EQ(next["b"], perThread);
}

// There is no waitUntilWritten here: the end of the inner scope must itself write all 20 lines
// before linesOf runs.
TEST_F(FlightRecorderTest, DestructionWritesWhatIsQueued)
{
    {
        FlightRecorder shortLived(folder, time);
        for (int i = 0; i < 20; ++i)
            shortLived.record("quit", std::to_string(i));
    }
    EXPECT_EQ(linesOf(log).size(), 20u);
}

// The log ends inside a line with no line break. The new event must start a fresh line, giving
// three; glued to the torn text it would be lost and only two would remain.
TEST_F(FlightRecorderTest, AppendsNeverTruncateAndSurviveATornLine)
{
    writeText(log, eventLine(kNow, "earlier") + "\n{\"date\":\"2026");
    recorder.record("later", "x");
    recorder.waitUntilWritten();
    std::string text = readText(log);
    std::vector<std::string_view> lines = logLines::split(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], eventLine(kNow, "earlier"));
    EXPECT_EQ(json::parse(lines[2])["kind"], "later");
}

// The parent of the folder is a plain file, so the folder cannot be created. The calls must still
// return without throwing, and the ledger keeps its event because it does not depend on the disk.
TEST_F(FlightRecorderTest, AFolderThatCannotTakeTheFilesChangesNothing)
{
    writeText(home.path() / "blocker", "file");
    FlightRecorder blocked(home.path() / "blocker" / "Panefit", time);
    blocked.record("lost", "x");
    blocked.snapshot(json{{"a", 1}});
    blocked.prune(30);
    blocked.waitUntilWritten();
    EXPECT_EQ(blocked.ledger().size(), 1u);
    EXPECT_EQ(readText(home.path() / "blocker"), "file");
}

} // namespace
} // namespace panefit
