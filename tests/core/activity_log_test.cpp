/*
 * Checks the activity log from the single entry up to the file: an entry becomes one line of JSON,
 * append adds lines at the end, recent reads them back newest first, and prune drops expired and
 * undecodable lines on a worker. Tests build entries with moveAt, get the exact bytes to expect
 * from lineOf, and compare them with the file or compare window names through windowsOf. The clock
 * starts at kNow and no test advances it, so ages are exact. Prune works in the background, so its
 * result may be judged only after waitUntilPruned; the gated tests stop the worker between steps
 * and change the file there.
 */
#include "core/activity_log.h"

#include "core/core_test_files.h"
#include "core/file_io.h"
#include "core/settings_store.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"
#include "support/worker_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace panefit {
namespace {

using testing::at;
using testing::bytesReadSoFar;
using testing::readText;
using testing::WorkerGate;
using testing::writeText;

// A whole second, so a date written to the log and read back compares equal; with 30 days kept,
// the cutoff is 2026-11-10T12:00:00Z.
const WallTime kNow = at("2026-12-10T12:00:00Z");

// Varies only the date and the window, so two calls with the same arguments encode to the same
// bytes and a test can rebuild the line it expects in the file.
ActivityEntry moveAt(WallTime date, const std::string& window)
{
    MoveRecord r;
    r.date = date;
    r.placement = Placement::leftHalf;
    r.appName = "Terminal";
    r.windowTitle = window;
    r.from = Rect(10, 20, 300, 400);
    r.to = Rect(0, 25, 756, 957);
    r.displayName = "Built-in";
    return ActivityEntry::fromMove(r);
}

// Dereferences the encoded line unchecked, so it must be given an entry that can be encoded:
// finite frames only.
std::string lineOf(const ActivityEntry& e) { return *e.encodeLine(); }

// Keeps the order of the entries, so a comparison also checks that recent gives the newest first.
std::vector<std::string> windowsOf(const std::vector<ActivityEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.window);
    return out;
}

// Tells a file left alone from one written again with the same bytes.
ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    // A missing file gives 0, so two missing files would compare equal; compare the contents as
    // well.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The order of the members matters: home is set up before folder is looked up, and log is built
// last from folder and time, then destroyed before them.
class ActivityLogTest : public ::testing::Test {
protected:
    testing::TempHome home;
    sim::VirtualTime time{kNow};
    std::filesystem::path folder = SettingsStore::defaultDirectory();
    ActivityLog log{folder, time};
};

TEST(ActivityEntry, TheThreeKindsOfEntry)
{
    ActivityEntry move = moveAt(kNow, "notes.txt");
    EXPECT_EQ(move.action, "leftHalf");
    EXPECT_EQ(move.title, placement::title(Placement::leftHalf));
    EXPECT_EQ(move.app, "Terminal");
    EXPECT_EQ(move.display, "Built-in");
    EXPECT_EQ(move.from, (ActivityFrame{10, 20, 300, 400}));
    EXPECT_EQ(move.to, (ActivityFrame{0, 25, 756, 957}));
    EXPECT_FALSE(move.isRefusal());

    ActivityEntry pane = ActivityEntry::placedPane("Work", "Editor", "main.cpp", "DP-1", Rect(1, 2, 3, 4),
                                                   Rect(5, 6, 7, 8), kNow);
    EXPECT_EQ(pane.action, "layout");
    EXPECT_EQ(pane.title, "Layout: Work");
    EXPECT_FALSE(pane.isRefusal());

    // A refusal has no field of its own for the reason: it goes where the window's title would be,
    // the title still names the placement asked for, and both frames are zero because nothing
    // moved.
    ActivityEntry refusal = ActivityEntry::refusal(Placement::maximize, "Game", "is in full screen", "DP-1", kNow);
    EXPECT_EQ(refusal.action, "refused");
    EXPECT_EQ(refusal.title, placement::title(Placement::maximize));
    EXPECT_EQ(refusal.window, "is in full screen");
    EXPECT_EQ(refusal.from, (ActivityFrame{0, 0, 0, 0}));
    EXPECT_EQ(refusal.to, (ActivityFrame{0, 0, 0, 0}));
    EXPECT_TRUE(refusal.isRefusal());
}

TEST(ActivityEntry, LineRoundTripKeepsWholeSeconds)
{
    // The 750 ms are there to be lost: the line holds 12:00:00, so the decoded date is kNow. The
    // line break in the title must come out escaped, or one entry would take two lines of the log.
    ActivityEntry e = moveAt(kNow + std::chrono::milliseconds(750), "a \"quoted\"\nline");
    std::string line = lineOf(e);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto back = ActivityEntry::decodeLine(line);
    ASSERT_TRUE(back);
    ActivityEntry expected = e;
    expected.date = kNow;
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(e.id(), moveAt(kNow + std::chrono::milliseconds(750), "a \"quoted\"\nline").id());
    // The two entries differ only by the 750 ms, so the id counts the fraction that the line
    // drops; an entry read back from the file has another id than the one appended.
    EXPECT_NE(e.id(), expected.id());

    // Why a move did not land travels with it; an entry without one writes no such key.
    EXPECT_EQ(line.find("detail"), std::string::npos);
    e.detail = "kept its minimum size 365\u00D7508";
    back = ActivityEntry::decodeLine(lineOf(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->detail, e.detail);
}

TEST(ActivityEntry, LinesThatAreNotEntries)
{
    // The rows start from a line that decodes and spoil one key, so a row fails for the reason it
    // names and not for some other fault.
    nlohmann::json good = nlohmann::json::parse(lineOf(moveAt(kNow, "w")));
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    auto without = [&](const char* key) {
        nlohmann::json j = good;
        j.erase(key);
        return j.dump();
    };
    struct Row {
        const char* name;
        std::string line;
    };
    // The overflowing frame is spelled out as text because 1e999 does not fit a double, and the
    // JSON library would dump an infinite value as null, which is another case.
    const Row rows[] = {
        {"not JSON", "{\"date\":"},
        {"an array", "[]"},
        {"missing window", without("window")},
        {"missing to", without("to")},
        {"date not a date", with("date", "yesterday")},
        {"app not text", with("app", 5)},
        {"frame of three numbers", with("from", {1, 2, 3})},
        {"frame holding text", with("to", {1, 2, 3, "4"})},
        {"frame too large to be finite", R"({"date":"2026-12-10T12:00:00Z","action":"leftHalf","title":"t","app":"a","window":"w","display":"d","from":[0,0,0,1e999],"to":[0,0,0,0]})"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ActivityEntry::decodeLine(row.line), std::nullopt) << row.name;
}

TEST_F(ActivityLogTest, AppendCreatesAndExtendsNeverTruncates)
{
    EXPECT_TRUE(log.recent(300).empty());
    log.append(moveAt(kNow, "one"));
    EXPECT_EQ(readText(log.url()), lineOf(moveAt(kNow, "one")) + "\n");
    log.append(moveAt(kNow, "two"));
    EXPECT_EQ(readText(log.url()), lineOf(moveAt(kNow, "one")) + "\n" + lineOf(moveAt(kNow, "two")) + "\n");

    // A second handle on the same file (the shell and the model each hold one) adds to it.
    ActivityLog other(folder, time);
    other.append(moveAt(kNow, "three"));
    EXPECT_EQ(windowsOf(log.recent(300)), (std::vector<std::string>{"three", "two", "one"}));
    // A limit of 0 gives nothing even though the log has three entries.
    EXPECT_TRUE(log.recent(0).empty());
}

TEST_F(ActivityLogTest, RecentReadsFromTheEndSkippingBadLines)
{
    std::string text;
    for (const char* w : {"1", "2", "3"})
        text += lineOf(moveAt(kNow, w)) + "\n";
    // One bad line and two blank ones. With a limit of 3, the lines counted are "5", "not json"
    // and "3", which leaves two entries; the blank lines cost nothing, or "3" would not be
    // reached.
    text += "not json\n\n\n";
    text += lineOf(moveAt(kNow, "5")); // no final line break
    writeText(log.url(), text);
    // The bad line counts toward the limit.
    EXPECT_EQ(windowsOf(log.recent(3)), (std::vector<std::string>{"5", "3"}));
    EXPECT_EQ(windowsOf(log.recent(300)), (std::vector<std::string>{"5", "3", "2", "1"}));
}

TEST_F(ActivityLogTest, RecentFindsLinesAcrossTheBlocksItReadsBackwards)
{
    // Lines longer than a block, and runs of blank lines on either side of a block's border.
    const std::string longTitle(70000, 'w');
    std::string text = lineOf(moveAt(kNow, "first")) + "\n";
    text += lineOf(moveAt(kNow, longTitle)) + "\n";
    // Fills with line breaks up to the next multiple of 65536 and three bytes past it. The two
    // lines before take a little over 70000 bytes, so the run goes on to byte 131075, three past 2
    // × 65536.
    text += std::string(65536 - text.size() % 65536 + 3, '\n');
    text += lineOf(moveAt(kNow, "after the blanks")) + "\n";
    text += lineOf(moveAt(kNow, longTitle + "2")) + "\n\n";
    writeText(log.url(), text);
    const std::vector<std::string> all = {longTitle + "2", "after the blanks", longTitle, "first"};
    // Goes one past the number of entries to show that a limit larger than the log gives all of
    // them; min keeps the end of the expected range inside the vector.
    for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
        const std::vector<std::string> expected(all.begin(), all.begin() + std::min(limit, all.size()));
        EXPECT_EQ(windowsOf(log.recent(limit)), expected) << limit;
    }
}

TEST_F(ActivityLogTest, RecentReadsOnlyTheEndOfALongLog)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += lineOf(moveAt(kNow, "window " + std::to_string(i))) + "\n";
    writeText(log.url(), text);
    const auto before = bytesReadSoFar();
    if (!before)
        GTEST_SKIP() << "the system keeps no count of bytes read";
    const std::vector<ActivityEntry> newest = log.recent(300);
    // The difference between two readings of the count, so the bytes read before this call do not
    // matter.
    const long long read = *bytesReadSoFar() - *before;
    ASSERT_EQ(newest.size(), 300u);
    EXPECT_EQ(newest.front().window, "window 19999");
    EXPECT_EQ(newest.back().window, "window 19700");
    // 300 lines and the blocks around them, not the whole file (several megabytes).
    EXPECT_LT(read, 4 * 65536 + 300 * static_cast<long long>(lineOf(moveAt(kNow, "window 19999")).size()));
    // Shows that the bound above means something: the log is more than ten times what was read, so
    // reading it whole could not pass.
    EXPECT_GT(static_cast<long long>(text.size()), 10 * read);
}

TEST_F(ActivityLogTest, ALogThatLostItsLineBreaksCostsOnlyItsTail)
{
    // A gibibyte of NUL bytes, as a crash or a disk fault can leave, then one good entry. Sparse:
    // its size costs no disk, and reading it whole would cost a gibibyte of memory.
    const long long gibibyte = 1LL << 30;
    const std::string entry = lineOf(moveAt(kNow, "after the fault"));
    struct Row {
        const char* name;
        std::function<void()> read;
        long long bound;
    };
    const Row rows[] = {
        {"recent",
         [&] { EXPECT_EQ(windowsOf(log.recent(300)), std::vector<std::string>{"after the fault"}); },
         2LL * fileIO::tailLimit},
        {"prune",
         [&] {
             log.prune(30);
             log.waitUntilPruned();
             EXPECT_EQ(readText(log.url()), entry + "\n");
         },
         2LL * ActivityLog::pruneByteLimit},
    };
    // The log is laid out again for each row, since prune replaces the file that recent has just
    // read.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(log.url(), "");
        std::filesystem::resize_file(log.url(), static_cast<std::uintmax_t>(gibibyte));
        // The file now ends in a NUL and not in a line break, so append has to break the line
        // first; otherwise the entry would be the tail of a gibibyte-long line and be lost with
        // it.
        log.append(moveAt(kNow, "after the fault"));
        const auto before = bytesReadSoFar();
        if (!before)
            GTEST_SKIP() << "the system keeps no count of bytes read";
        row.read();
        // One block of 65536 bytes is allowed on top of the row's bound.
        EXPECT_LT(*bytesReadSoFar() - *before, row.bound + 65536);
    }
}

TEST(LogTail, ALineCutByTheBoundIsLeftOut)
{
    testing::TempHome home;
    const std::filesystem::path file = home.path() / "log";
    struct Row {
        const char* name;
        std::string text;
        std::size_t lines;
        std::size_t byteLimit;
        std::string expected;
    };
    // The first text has 11 bytes. Its last 6 are "bb\ncc\n", and the byte before them is a line
    // break, so "bb" is whole and stays; its last 5 start at the second "b", so that line is left
    // out and "cc\n" remains. A last line without its break is kept if the bound takes in the
    // whole file, as with "aaaa" and 100.
    const Row rows[] = {
        {"the lines asked for lie within the bound", "aaaa\nbb\ncc\n", 1, 6, "cc\n"},
        {"the bound falls right after a break", "aaaa\nbb\ncc\n", 10, 6, "bb\ncc\n"},
        {"the bound cuts a line", "aaaa\nbb\ncc\n", 10, 5, "cc\n"},
        {"the bound cuts the last line", "aaaa\nbb\ncccccc", 10, 5, ""},
        {"no line break at all", std::string(100, '\0'), 10, 8, ""},
        {"the whole file just fits the bound", "aaaa\nbb\n", 10, 8, "aaaa\nbb\n"},
        {"a bound larger than the file", "aaaa", 10, 100, "aaaa"},
    };
    for (const Row& row : rows) {
        writeText(file, row.text);
        const FileRead read = fileIO::readLastLines(file, row.lines, row.byteLimit);
        // Leaving out everything is still a successful read: the rows that expect no bytes expect
        // ok too.
        EXPECT_EQ(read.status, FileRead::Status::ok) << row.name;
        EXPECT_EQ(read.bytes, row.expected) << row.name;
    }
}

TEST_F(ActivityLogTest, OneBadLineNeverEmptiesTheLog)
{
    // The first 30 bytes of an entry, with neither the end of its JSON nor a line break.
    const std::string torn = lineOf(moveAt(kNow, "torn")).substr(0, 30);
    struct Row {
        const char* name;
        std::string badLine;
    };
    const Row rows[] = {
        {"line that is not UTF-8", "{\"date\":\"2026-12-10T12:00:00Z\",\"app\":\"\xff\xfe\"}\n"},
        {"append torn by a crash", torn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(log.url(), lineOf(moveAt(kNow, "before")) + "\n" + row.badLine);
        // The torn line has no break of its own, so append must add one before the entry; joined
        // to the torn text, "after" would be undecodable as well.
        log.append(moveAt(kNow, "after"));
        EXPECT_EQ(windowsOf(log.recent(300)), (std::vector<std::string>{"after", "before"}));
        log.prune(30);
        log.waitUntilPruned();
        // Neither entry has expired, so the bad line alone is reason enough for prune to rewrite
        // the file.
        EXPECT_EQ(readText(log.url()),
                  lineOf(moveAt(kNow, "before")) + "\n" + lineOf(moveAt(kNow, "after")) + "\n");
    }
}

TEST_F(ActivityLogTest, PruneKeepsTheCutoffAndRewritesOldestFirst)
{
    // The cutoff itself is kept: the entry dated exactly 30 days back stays and the one a second
    // older goes.
    const WallTime cutoff = kNow - std::chrono::hours(24 * 30);
    std::string text;
    text += lineOf(moveAt(kNow - std::chrono::hours(24 * 40), "40 days")) + "\n";
    text += lineOf(moveAt(cutoff - std::chrono::seconds(1), "just before")) + "\n";
    text += lineOf(moveAt(cutoff, "at the cutoff")) + "\n";
    text += "garbage\n";
    text += lineOf(moveAt(kNow - std::chrono::hours(24 * 20), "20 days")) + "\n";
    text += lineOf(moveAt(kNow - std::chrono::hours(24), "1 day")) + "\n";
    writeText(log.url(), text);

    log.prune(30);
    log.waitUntilPruned();
    EXPECT_EQ(readText(log.url()), lineOf(moveAt(cutoff, "at the cutoff")) + "\n"
                  + lineOf(moveAt(kNow - std::chrono::hours(24 * 20), "20 days")) + "\n"
                  + lineOf(moveAt(kNow - std::chrono::hours(24), "1 day")) + "\n");
}

// The three states follow from one another, the log emptied, then removed, then its folder
// removed, so the steps cannot be reordered.
TEST_F(ActivityLogTest, PruneEdgeFiles)
{
    // Only lines that do not decode: the file becomes empty.
    writeText(log.url(), "garbage\n{}\n");
    log.prune(30);
    log.waitUntilPruned();
    EXPECT_EQ(readText(log.url()), "");

    // Missing file in an existing folder: nothing to drop, nothing made.
    std::filesystem::remove(log.url());
    log.prune(30);
    log.waitUntilPruned();
    EXPECT_FALSE(std::filesystem::exists(log.url()));

    // Missing folder: nothing created.
    std::filesystem::remove_all(folder);
    log.prune(30);
    log.waitUntilPruned();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ActivityLogTest, APruneWithNothingToDropLeavesTheFileAlone)
{
    const std::string young = lineOf(moveAt(kNow - std::chrono::hours(24), "1 day")) + "\n";
    struct Row {
        const char* name;
        std::string text;
    };
    // The unfinished last line has to survive although it has no break, since another handle may
    // still be writing it; blank lines alone are no reason to rewrite either.
    const Row rows[] = {
        {"recent entries only", young + young},
        {"blank lines, and a last line still without its break",
         "\n" + young + "\n\n" + young + lineOf(moveAt(kNow, "being written"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(log.url(), row.text);
        // Equal bytes could not tell a rewrite from a file left alone, but a new file renamed into
        // place has another inode.
        const ino_t before = inodeOf(log.url());
        log.prune(30);
        log.waitUntilPruned();
        EXPECT_EQ(inodeOf(log.url()), before) << "written again";
        EXPECT_EQ(readText(log.url()), row.text);
    }
}

TEST_F(ActivityLogTest, AHoleAtTheEndIsDroppedNotTakenForAnAppendUnderWay)
{
    // A crash can leave the log longer than what was written, the rest NUL bytes that take no
    // disk: copied over as an append still being written, they would take a mebibyte of it.
    const std::string old = lineOf(moveAt(kNow - std::chrono::hours(24 * 40), "old")) + "\n";
    const std::string young = lineOf(moveAt(kNow - std::chrono::hours(24), "young")) + "\n";
    writeText(log.url(), old + young);
    // The hole has no line break, just like a last line being written, but here it must not be
    // carried over. The expired entry ahead of it makes the prune rewrite the file, and comparing
    // with young alone shows that none of the 1048576 NUL bytes remain.
    std::filesystem::resize_file(log.url(), old.size() + young.size() + (1 << 20));
    log.prune(30);
    log.waitUntilPruned();
    EXPECT_EQ(readText(log.url()), young);
}

// A prune held at its steps by the test, as if the disk were slow there.
class ActivityPruneTest : public ActivityLogTest {
protected:
    WorkerGate<ActivityLog::PruneStep> gate;

    // The hook runs at the prune's steps and holds the worker in the gate until the test releases
    // it; a test must therefore release a step before it waits for the next one.
    void SetUp() override { log.setPruneHook([this](ActivityLog::PruneStep step) { gate.arrive(step); }); }
    // Whatever failed, the worker is let go before the log goes, and calls the gate no more.
    void TearDown() override
    {
        // The order matters: waiting before the gate is open would hang on a worker held there,
        // and the hook must be cleared because it uses the gate, which is destroyed before the log
        // of the base class.
        gate.open();
        log.waitUntilPruned();
        log.setPruneHook({});
    }

    // 40 days is past the 30 kept, so this entry makes a prune go all the way to replacing the
    // file; with young alone it would leave the file as it is.
    const std::string old = lineOf(moveAt(kNow - std::chrono::hours(24 * 40), "old")) + "\n";
    const std::string young = lineOf(moveAt(kNow - std::chrono::hours(24), "young")) + "\n";
};

TEST_F(ActivityPruneTest, EntriesAppendedWhileAPruneRunsFollowTheKeptOnes)
{
    writeText(log.url(), old + young);
    // The model's handle on the log: a copy of the shell's.
    ActivityLog model = log;
    const std::string read = lineOf(moveAt(kNow, "during the read")) + "\n";
    const std::string replacing = lineOf(moveAt(kNow, "before the rename")) + "\n";

    log.prune(30);
    ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::read));
    model.append(moveAt(kNow, "during the read"));
    // The expired entry is still listed, since readers see the old file until the new one takes
    // its place.
    EXPECT_EQ(windowsOf(log.recent(300)), (std::vector<std::string>{"during the read", "young", "old"}));
    gate.release();

    ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::replacing));
    log.append(moveAt(kNow, "before the rename"));
    // Up to the rename the log is the old file, whole: a crash or a kill now loses nothing.
    EXPECT_EQ(readText(log.url()), old + young + read + replacing);
    EXPECT_EQ(windowsOf(model.recent(300)),
              (std::vector<std::string>{"before the rename", "during the read", "young", "old"}));
    gate.release();

    log.waitUntilPruned();
    // The kept entry comes first and then both late ones in the order they were appended: the one
    // from the read step and the one from just before the rename.
    EXPECT_EQ(readText(log.url()), young + read + replacing);
    EXPECT_EQ(testing::filesIn(folder), std::vector<std::string>{"activity.jsonl"});
    // The copied handle must reach the file by its name again: a descriptor kept open from before
    // the rename would write to the replaced file, and the entry would vanish.
    model.append(moveAt(kNow, "after"));
    EXPECT_EQ(windowsOf(log.recent(300)),
              (std::vector<std::string>{"after", "before the rename", "during the read", "young"}));
}

TEST_F(ActivityPruneTest, ALogDeletedOrReplacedDuringThePruneIsNotBroughtBack)
{
    struct Row {
        const char* name;
        std::function<void()> meanwhile;
        // What the log must hold once the prune is over, or nothing if there must be no file.
        std::optional<std::string> after;
    };
    const std::string other = lineOf(moveAt(kNow, "written by another")) + "\n";
    const Row rows[] = {
        {"deleted", [&] { std::filesystem::remove(log.url()); }, std::nullopt},
        {"replaced", [&] { ASSERT_FALSE(fileIO::writeAtomically(log.url(), other)); }, other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(log.url(), old + young);
        log.prune(30);
        ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::read));
        gate.release();
        ASSERT_TRUE(gate.waitFor(ActivityLog::PruneStep::replacing));
        // Done at the last step before the rename, when the prune has its new file to put in place
        // and must notice that the log is no longer the one it read.
        row.meanwhile();
        gate.release();
        log.waitUntilPruned();
        EXPECT_EQ(std::filesystem::exists(log.url()), row.after.has_value());
        if (row.after) {
            EXPECT_EQ(readText(log.url()), *row.after);
        }
        // The folder's listing also shows that the prune given up left no temporary file behind.
        EXPECT_EQ(testing::filesIn(folder), row.after ? std::vector<std::string>{"activity.jsonl"}
                                                      : std::vector<std::string>{});
    }
}

TEST_F(ActivityLogTest, EntriesThatCannotBeWrittenSafely)
{
    ActivityEntry broken = moveAt(kNow, "nan");
    // Index 2 is the width. JSON has no NaN, so the entry is dropped whole rather than written as
    // a line that would not decode.
    broken.to[2] = std::numeric_limits<double>::quiet_NaN();
    log.append(broken);
    EXPECT_FALSE(std::filesystem::exists(log.url())) << "a frame that is not finite is never written";

    // The lone byte E9 is not valid UTF-8. The entry is kept, with the bytes EF BF BD, the
    // replacement character U+FFFD, in its place.
    log.append(moveAt(kNow, "Caf\xe9"));
    std::vector<ActivityEntry> back = log.recent(300);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].window, "Caf\xEF\xBF\xBD");
}

TEST_F(ActivityLogTest, AppendIntoAFolderThatCannotTakeItLosesOnlyThatEntry)
{
    // A plain file stands where a parent folder is needed, so the log's folder cannot be made.
    // Append, prune, the wait and recent must all still return, and the file in the way must keep
    // its text.
    writeText(home.path() / "blocker", "file");
    ActivityLog blocked(home.path() / "blocker" / "Panefit", time);
    blocked.append(moveAt(kNow, "lost"));
    blocked.prune(30);
    blocked.waitUntilPruned();
    EXPECT_TRUE(blocked.recent(300).empty());
    EXPECT_EQ(readText(home.path() / "blocker"), "file");
}

} // namespace
} // namespace panefit
