/*
 * Runs the settings and layout stores against real files in a temporary home, with a virtual clock
 * and a pinned zone so that the names of kept copies can be foretold. A load returns what it could
 * read and, for a damaged document, a StoreProblem whose kept path tells where the original bytes
 * lie. A save may replace such a document once a copy exists, and is refused when there is none.
 * Load therefore comes before save, and the refusal tests use one store object for both. Other
 * tests break a save or a copy half way and check what is left in the folder.
 */
#include "core/layout_store.h"
#include "core/local_time_stamp.h"
#include "core/settings_store.h"

#include "core/core_test_files.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panefit {
namespace {

using testing::at;
using testing::filesIn;
using testing::readText;
using testing::writeText;

// 03:33:08 in Berlin on 10 December 2026.
const WallTime kNow = at("2026-12-10T02:33:08Z");
const char* const kZone = "Europe/Berlin";
// Berlin is one hour ahead of UTC in December, so 02:33:08Z gives 033308. The constant has to
// change together with kNow and kZone, because the expected copy names are built from it.
const char* const kStamp = "20261210-033308";

class StoresTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared. The initialiser of folder calls
    // defaultDirectory(), which follows the environment, so home has to be set up before it.
    testing::TempHome home;
    sim::VirtualTime time{kNow};
    std::filesystem::path folder = SettingsStore::defaultDirectory();

    // Each call builds a new store on the same folder, much as a new start of the program would.
    // Reading back through a new one shows what is on disk and not what an earlier store may
    // remember.
    SettingsStore settingsStore() { return SettingsStore(folder, time, kZone); }
    LayoutStore layoutStore() { return LayoutStore(folder, time, kZone); }

    // Both stores after a sound save of each, with what each file held then.
    struct Saved {
        SettingsStore settings;
        LayoutStore layouts;
        std::string settingsText;
        std::string layoutsText;
    };
    Saved savedOnce();
};

// The ids are random, so two calls with the same name give layouts that differ. A test that
// compares whole layouts has to keep the object it saved. The creation time is fixed, which lets a
// test look for its exact text.
WindowLayout layoutNamed(const std::string& name)
{
    WindowLayout l;
    l.id = Uuid::random();
    l.name = name;
    l.displays = {DisplayKey{"Built-in", 1512, 982}};
    Pane p;
    p.id = Uuid::random();
    p.rect = {0, 0, 0.5, 1};
    p.app = AppRef{"org.gnome.Terminal", "Terminal"};
    l.panes = {p};
    l.created = at("2026-11-01T08:00:00Z");
    return l;
}

StoresTest::Saved StoresTest::savedOnce()
{
    Saved saved{settingsStore(), layoutStore(), {}, {}};
    // save() returns an optional error: nullopt means written, so EXPECT_TRUE on a save in the
    // tests below expects a refusal. EXPECT is used here because ASSERT returns without a value,
    // which does not compile in a function that returns one.
    EXPECT_EQ(saved.settings.save(Settings{}), std::nullopt);
    EXPECT_EQ(saved.layouts.save({layoutNamed("Work")}), std::nullopt);
    saved.settingsText = readText(saved.settings.url());
    saved.layoutsText = readText(saved.layouts.url());
    return saved;
}

TEST(LocalTimeStamp, FollowsThePinnedZone)
{
    EXPECT_EQ(localTimeStamp(kNow, "Europe/Berlin"), "20261210-033308");
    // New York is five hours behind UTC in December: 02:33:08 on the 10th becomes 21:33:08 on the
    // 9th, so the date has to be taken after the shift.
    EXPECT_EQ(localTimeStamp(kNow, "America/New_York"), "20261209-213308");
    // Milliseconds are cut off and not rounded: 08.999 seconds still gives 08.
    EXPECT_EQ(localTimeStamp(kNow + std::chrono::milliseconds(999), "UTC"), "20261210-023308");
}

TEST_F(StoresTest, DataFolderFollowsTheEnvironment)
{
    // folder was computed when the fixture was built, so the changes to the environment below do
    // not reach it. The later checks call defaultDirectory() again for that reason.
    EXPECT_EQ(folder, home.dataHome() / "Panefit");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SettingsStore::defaultDirectory(), home.path() / ".local" / "share" / "Panefit");
    // A relative value is treated as if the variable were not set, so the result does not depend
    // on the working directory.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(SettingsStore::defaultDirectory(), home.path() / ".local" / "share" / "Panefit");
}

TEST_F(StoresTest, WithoutAFolderLoadsGiveDefaultsAndCreateNothing)
{
    SettingsStore settings = settingsStore();
    LayoutStore layouts = layoutStore();
    SettingsLoad s = settings.loadKeepingUnreadable();
    LayoutsLoad l = layouts.loadKeepingUnreadable();
    EXPECT_EQ(s.settings, Settings{});
    EXPECT_EQ(s.problem, std::nullopt);
    EXPECT_TRUE(l.layouts.empty());
    EXPECT_EQ(l.problem, std::nullopt);
    // A missing document is no problem to report, and loading leaves the disk as it was. The first
    // save is what makes the folder.
    EXPECT_FALSE(std::filesystem::exists(folder));

    Settings changed;
    changed.gap = 12;
    const WindowLayout work = layoutNamed("Work");
    EXPECT_EQ(settings.save(changed), std::nullopt);
    EXPECT_EQ(layouts.save({work}), std::nullopt);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"layouts.json", "settings.json"}));
    EXPECT_EQ(settingsStore().load(), changed);
    EXPECT_EQ(layoutStore().load(), std::vector<WindowLayout>{work});
}

TEST_F(StoresTest, DocumentsArePrettyPrintedWithSortedKeys)
{
    SettingsStore store = settingsStore();
    ASSERT_EQ(store.save(Settings{}), std::nullopt);
    std::string text = readText(store.url());
    // nlohmann::json keeps the keys of an object sorted, so parsing and dumping with an indent of
    // two gives the one accepted form. Equal texts prove both the order and the indent; the final
    // line break is added because dump() writes none.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump(2) + "\n");
    EXPECT_LT(text.find("\"appearance\""), text.find("\"cycling\""));

    LayoutStore layouts = layoutStore();
    ASSERT_EQ(layouts.save({layoutNamed("Work")}), std::nullopt);
    std::string layoutText = readText(layouts.url());
    EXPECT_EQ(layoutText, nlohmann::json::parse(layoutText).dump(2) + "\n");
    EXPECT_NE(layoutText.find("\"created\": \"2026-11-01T08:00:00Z\""), std::string::npos);
}

TEST_F(StoresTest, DamagedDocumentsAreCopiedAsideAndKept)
{
    // Element 0 of an encoded one-layout list, as compact text to place inside a handmade array.
    // The row below uses it twice with the same id and expects two layouts, so loading does not
    // drop duplicates.
    std::string validLayout = nlohmann::json::parse(encodeLayouts({layoutNamed("A")}).text)[0].dump();
    struct Row {
        const char* name;
        const char* file;
        std::string content;
        std::function<void(const SettingsLoad&, const LayoutsLoad&)> check;
    };
    const Row rows[] = {
        {"empty settings", "settings.json", "",
         [](const SettingsLoad& s, const LayoutsLoad&) { EXPECT_EQ(s.settings, Settings{}); }},
        {"settings not JSON", "settings.json", "{\"gap\": 3,",
         [](const SettingsLoad& s, const LayoutsLoad&) { EXPECT_EQ(s.settings, Settings{}); }},
        {"settings with one value of the wrong type", "settings.json", R"({"gap": "wide", "sizeStep": 30, "showInDock": false})",
         [](const SettingsLoad& s, const LayoutsLoad&) {
             // One value of the wrong type costs that value alone: gap reads 0, while the other
             // two still come from the file.
             EXPECT_EQ(s.settings.gap, 0);
             EXPECT_EQ(s.settings.sizeStep, 30);
             EXPECT_FALSE(s.settings.showInDock);
         }},
        {"settings with a byte that is not UTF-8", "settings.json", "{\"preset\": \"Mine\xff\", \"sizeStep\": 30}",
         [](const SettingsLoad& s, const LayoutsLoad&) {
             // The byte FF cannot occur in UTF-8 and is read as U+FFFD, which is EF BF BD in
             // UTF-8. The repair counts as damage, so the loop below also expects a problem and a
             // copy with the original byte.
             EXPECT_EQ(s.settings.preset, "Mine\xEF\xBF\xBD");
             EXPECT_EQ(s.settings.sizeStep, 30);
         }},
        {"layouts as an object", "layouts.json", R"({"name": "Work"})",
         [](const SettingsLoad&, const LayoutsLoad& l) { EXPECT_TRUE(l.layouts.empty()); }},
        {"three layouts, one unreadable", "layouts.json", "[" + validLayout + ", 7, " + validLayout + "]",
         [](const SettingsLoad&, const LayoutsLoad& l) { EXPECT_EQ(l.layouts.size(), 2u); }},
        {"layouts with a byte that is not UTF-8", "layouts.json", "[{\"name\": \"Caf\xe9\"}]",
         [](const SettingsLoad&, const LayoutsLoad& l) {
             // ASSERT leaves this lambda and not the test, which is enough to keep an empty list
             // from being indexed below. A layout that has nothing but a name still loads.
             ASSERT_EQ(l.layouts.size(), 1u);
             EXPECT_EQ(l.layouts[0].name, "Caf\xEF\xBF\xBD");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clock does not move between rows, so the stamp stays the same. Without a new folder,
        // the copy kept for one row would already hold the name the next row needs.
        std::filesystem::remove_all(folder);
        writeText(folder / row.file, row.content);
        SettingsStore settings = settingsStore();
        LayoutStore layouts = layoutStore();
        SettingsLoad s = settings.loadKeepingUnreadable();
        LayoutsLoad l = layouts.loadKeepingUnreadable();
        row.check(s, l);

        const std::string copyName = std::string(row.file) + ".unreadable-" + kStamp;
        // Both conditionals yield a reference into s or l, so nothing is copied. The store that
        // owns the damaged file has to report it, and the other, whose file is missing, has to
        // stay silent.
        const std::optional<StoreProblem>& problem = std::string(row.file) == "settings.json" ? s.problem : l.problem;
        const std::optional<StoreProblem>& other = std::string(row.file) == "settings.json" ? l.problem : s.problem;
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->file, row.file);
        EXPECT_EQ(problem->kept, folder / copyName);
        EXPECT_EQ(other, std::nullopt);
        // The copy is compared byte for byte with the input, so a repaired or newly encoded
        // version of the document would not pass.
        EXPECT_EQ(readText(folder / copyName), row.content);
        EXPECT_EQ(readText(folder / row.file), row.content) << "the damaged document stays in place";

        // With a copy kept, the next save may replace the document.
        EXPECT_EQ(settings.save(s.settings), std::nullopt);
        EXPECT_EQ(layouts.save(l.layouts), std::nullopt);
    }
}

TEST_F(StoresTest, ADocumentOverTheSizeLimitIsMovedAsideUnreadAndDefaultsUsed)
{
    // Sparse files: their size costs no disk, and reading them whole would cost it in memory.
    for (const char* file : {"settings.json", "layouts.json"}) {
        SCOPED_TRACE(file);
        std::filesystem::remove_all(folder);
        writeText(folder / file, "[");
        // Grows the file from one byte to the smallest size that is refused. A file of exactly
        // sizeLimit bytes is still read, as the test of the largest document shows.
        std::filesystem::resize_file(folder / file, DocumentFile::sizeLimit + 1);
        SettingsStore settings = settingsStore();
        LayoutStore layouts = layoutStore();
        SettingsLoad s = settings.loadKeepingUnreadable();
        LayoutsLoad l = layouts.loadKeepingUnreadable();
        EXPECT_EQ(s.settings, Settings{});
        EXPECT_TRUE(l.layouts.empty());

        const std::optional<StoreProblem>& problem = std::string(file) == "settings.json" ? s.problem : l.problem;
        const std::filesystem::path aside = folder / (std::string(file) + ".unreadable-" + kStamp);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kept, aside);
        // Moved, not copied: the document's name is free and the file aside is the whole of it.
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{aside.filename().string()});
        EXPECT_EQ(std::filesystem::file_size(aside), DocumentFile::sizeLimit + 1);
        // Nothing stands under the document's name any more, so this save has nothing to destroy
        // and must succeed.
        EXPECT_EQ(settings.save(s.settings), std::nullopt);
        EXPECT_EQ(layouts.save(l.layouts), std::nullopt);
    }
}

TEST_F(StoresTest, TwoLoadsWithinASecondShareOneCopy)
{
    // Valid JSON, but settings have to be an object, so an array counts as damaged.
    writeText(folder / "settings.json", "[]");
    SettingsLoad first = settingsStore().loadKeepingUnreadable();
    // kNow lies on a full second, so half a second later the stamp is still 033308. The second
    // load then finds a copy with the same content and reports it instead of making another.
    time.advance(std::chrono::milliseconds(500));
    SettingsLoad second = settingsStore().loadKeepingUnreadable();
    ASSERT_TRUE(first.problem && second.problem);
    EXPECT_EQ(first.problem, second.problem);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"settings.json", std::string("settings.json.unreadable-") + kStamp}));

    // The plain load reports nothing and copies nothing.
    std::filesystem::remove(*first.problem->kept);
    EXPECT_EQ(settingsStore().load(), Settings{});
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings.json"});
}

TEST_F(StoresTest, ADocumentThatCannotBeReadIsNeverOverwritten)
{
    // A folder where the document should be: it exists, but cannot be read as a file.
    std::filesystem::create_directories(folder / "settings.json");
    std::filesystem::create_directories(folder / "layouts.json");
    // Gives the test something to find again: a save that cleared the folder away to make room for
    // its file would lose this text.
    writeText(folder / "settings.json" / "inside", "mine");
    SettingsStore settings = settingsStore();
    LayoutStore layouts = layoutStore();
    SettingsLoad s = settings.loadKeepingUnreadable();
    LayoutsLoad l = layouts.loadKeepingUnreadable();
    EXPECT_EQ(s.settings, Settings{});
    ASSERT_TRUE(s.problem && l.problem);
    EXPECT_EQ(s.problem->file, "settings.json");
    // A problem without a kept path says that the content exists nowhere else. That is the state
    // in which both saves below have to be refused, even the one with an empty list.
    EXPECT_EQ(s.problem->kept, std::nullopt);
    EXPECT_EQ(l.problem->kept, std::nullopt);

    auto error = settings.save(s.settings);
    ASSERT_TRUE(error);
    EXPECT_NE(error->description.find("settings.json"), std::string::npos);
    EXPECT_TRUE(layouts.save({}));
    EXPECT_EQ(readText(folder / "settings.json" / "inside"), "mine");
}

TEST_F(StoresTest, ADamagedDocumentWithoutACopyIsNeverOverwritten)
{
    // The copy's longer name makes its path exceed the system's limit while the document's own
    // path still fits: reading works, copying cannot.
    std::filesystem::path deep = home.path();
    // Long paths have to be built from several parts, since one name may have at most 255 bytes on
    // common file systems. Each round adds 201 characters, the separator included.
    while (deep.string().size() < 4000)
        deep /= std::string(200, 'd');
    // Fills the path up so that the document's own path has exactly 4080 characters. Taken off are
    // one separator and the 22 characters of "/Panefit/settings.json": with deep at 4040, 17 are
    // left for this last name.
    deep /= std::string(4080 - deep.string().size() - 1 - std::string("/Panefit/settings.json").size(), 'e');
    const std::filesystem::path deepFolder = deep / "Panefit";
    // Linux takes paths of up to 4095 bytes and a terminating zero. The copy's name adds 27
    // characters, 12 for ".unreadable-" and 15 for the stamp, and 4080 + 27 = 4107 is too long.
    ASSERT_EQ((deepFolder / "settings.json").string().size(), 4080u);
    const std::string damaged = R"({"gap": "wide", "sizeStep": 30})";
    writeText(deepFolder / "settings.json", damaged);

    SettingsStore store(deepFolder, time, kZone);
    SettingsLoad loaded = store.loadKeepingUnreadable();
    EXPECT_EQ(loaded.settings.sizeStep, 30);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->kept, std::nullopt);
    // The loaded settings are partly good, yet writing them would wipe out the damaged value, of
    // which no other copy exists.
    EXPECT_TRUE(store.save(loaded.settings));
    EXPECT_EQ(readText(deepFolder / "settings.json"), damaged);

    // A plain load keeps no copy either, so it protects the file the same way.
    SettingsStore plain(deepFolder, time, kZone);
    plain.load();
    EXPECT_TRUE(plain.save(Settings{}));
    EXPECT_EQ(readText(deepFolder / "settings.json"), damaged);
}

// Holds the size of files this process may write to `bytes` (with the signal that would end
// the process ignored), as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Comes before the limit is lowered: a write past the limit raises SIGXFSZ, which ends the
        // process by default. Once it is ignored, the write fails with an error that the store can
        // handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges could not raise a hard limit again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undoes the constructor in reverse order, so the signal stays ignored for as long as the
        // low limit holds.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(StoresTest, ACopyCutShortIsNotTakenForAWholeOne)
{
    // The wrong type of gap makes the document damaged, so that a copy is wanted. The 65536
    // letters make it far larger than the 4096 bytes allowed below, so the copy is bound to fail
    // part way.
    const std::string damaged = R"({"gap": "wide", "preset": ")" + std::string(64 * 1024, 'p') + "\"}";
    writeText(folder / "settings.json", damaged);
    SettingsStore store = settingsStore();
    {
        // The limit ends with this block. The save after it therefore has room to write, and its
        // refusal can come from the missing copy alone.
        FileSizeLimit full(4096);
        SettingsLoad first = store.loadKeepingUnreadable();
        ASSERT_TRUE(first.problem);
        EXPECT_EQ(first.problem->kept, std::nullopt);
        // A second load within the same second must not find a partial copy and trust it.
        SettingsLoad second = store.loadKeepingUnreadable();
        ASSERT_TRUE(second.problem);
        EXPECT_EQ(second.problem->kept, std::nullopt);
    }
    // Neither a partial copy nor a temporary file may be left after the failed attempts.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(store.save(Settings{}));
    EXPECT_EQ(readText(folder / "settings.json"), damaged);
}

TEST_F(StoresTest, ACopyUnderTheStampIsTrustedOnlyWhenItHoldsTheWholeDocument)
{
    // What a copy killed half way used to leave under the copy's own name, and a copy of an older
    // state of the document kept within the same second: neither stands for the document now.
    const std::string damaged = R"({"gap": "wide", "preset": ")" + std::string(8192, 'p') + "\"}";
    const std::string copyName = std::string("settings.json.unreadable-") + kStamp;
    // The first text is a true beginning of the document and the second an unrelated one. A file
    // under the right name, or one that merely starts the right way, must not pass for a copy.
    for (const std::string& lying : {damaged.substr(0, damaged.size() / 2), std::string(R"({"gap": "old"})")}) {
        SCOPED_TRACE(lying.size());
        std::filesystem::remove_all(folder);
        writeText(folder / "settings.json", damaged);
        writeText(folder / copyName, lying);
        SettingsStore store = settingsStore();
        SettingsLoad loaded = store.loadKeepingUnreadable();
        ASSERT_TRUE(loaded.problem && loaded.problem->kept);
        // The name is taken by other content, so the copy gets the suffix -2. The file already
        // there is not overwritten, since it may be the last trace of an older state.
        EXPECT_EQ(*loaded.problem->kept, folder / (copyName + "-2"));
        EXPECT_EQ(readText(*loaded.problem->kept), damaged);
        EXPECT_EQ(readText(folder / copyName), lying);

        // The same second again finds the whole copy and makes no third.
        EXPECT_EQ(settingsStore().loadKeepingUnreadable().problem, loaded.problem);
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"settings.json", copyName, copyName + "-2"}));
        EXPECT_EQ(store.save(Settings{}), std::nullopt);
        EXPECT_EQ(readText(folder / (copyName + "-2")), damaged);
    }
}

TEST_F(StoresTest, ACopyStoppedHalfWayNeverStandsUnderItsName)
{
    const std::string damaged = R"({"gap": "wide"})";
    writeText(folder / "settings.json", damaged);
    const std::string copyName = std::string("settings.json.unreadable-") + kStamp;
    // The last argument is asked before the copy gets its final name. Returning false stops the
    // work there, as a crash would, so the result has no kept path and no file stands under the
    // copy's name.
    StoreProblem stopped = StoreProblem::keep(folder / "settings.json", kNow, kZone, [] { return false; });
    EXPECT_EQ(stopped.file, "settings.json");
    EXPECT_EQ(stopped.kept, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder / copyName));

    // The next start, within the same second, makes a whole copy before anything is replaced.
    SettingsStore store = settingsStore();
    SettingsLoad loaded = store.loadKeepingUnreadable();
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->kept, folder / copyName);
    EXPECT_EQ(readText(folder / copyName), damaged);
    EXPECT_EQ(store.save(Settings{}), std::nullopt);
    EXPECT_EQ(readText(folder / copyName), damaged);
}

// A process id that no process has: a child that has ended and been waited for.
pid_t endedProcess()
{
    pid_t child = fork();
    // The child leaves through _exit() so that it does not run the exit handlers or flush the
    // output buffers it inherited from the test process.
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is waited for, an ended child remains as a zombie and still holds its number, so a
    // check for a live process would find it.
    waitpid(child, &status, 0);
    return child;
}

TEST_F(StoresTest, TemporariesOfInterruptedSavesAreRemovedAtLoad)
{
    const std::string dead = std::to_string(endedProcess());
    const std::string alive = std::to_string(getpid());
    // About twenty years back, well before the test process started. A file this old cannot have
    // been written by it, even though the number in the name is its own.
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    struct Row {
        std::string name;
        bool removed;
        bool writtenLongAgo = false;
    };
    // A temporary is named with a leading dot, the document's name, ".tmp-", the writer's process
    // id, a dash and a number. The rows that must stay break this in one place each: no final
    // number, no numeric id, no leading dot, no document name.
    const Row rows[] = {
        {".settings.json.tmp-" + dead + "-0", true},
        {".layouts.json.tmp-" + dead + "-17", true},
        {".activity.jsonl.tmp-" + dead + "-3", true},
        {".settings.json.unreadable-20261210-033308.tmp-" + dead + "-2", true},
        // A process of that number runs, but started after the file was written: the number was
        // used again.
        {".snapshot.json.tmp-" + alive + "-4", true, true},
        // Its writer may still be at it.
        {".settings.json.tmp-" + alive + "-5", false},
        // Not Panefit's temporary files.
        {".settings.json.tmp-" + dead, false},
        {".settings.json.tmp-x-1", false},
        {"settings.json.tmp-" + dead + "-1", false},
        {".tmp-" + dead + "-1", false},
        {"notes.txt", false},
    };
    for (const Row& row : rows) {
        writeText(folder / row.name, "part of a document");
        // Has to follow writeText(), because writing sets the file's time to the present.
        if (row.writtenLongAgo)
            std::filesystem::last_write_time(folder / row.name, longAgo);
    }
    std::filesystem::create_directories(folder / (".layouts.json.tmp-" + dead + "-9")); // not a file

    // A single settings store has to clear the leftovers of the other documents too, the activity
    // and snapshot ones among them.
    SettingsStore store = settingsStore();
    store.loadKeepingUnreadable();
    for (const Row& row : rows)
        EXPECT_EQ(std::filesystem::exists(folder / row.name), !row.removed) << row.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / (".layouts.json.tmp-" + dead + "-9")));

    // The plain load at the process start clears them too.
    writeText(folder / (".layouts.json.tmp-" + dead + "-0"), "x");
    layoutStore().load();
    EXPECT_FALSE(std::filesystem::exists(folder / (".layouts.json.tmp-" + dead + "-0")));
}

TEST_F(StoresTest, ALinkedDocumentIsWrittenThroughAndKeepsItsPermissions)
{
    // Documents kept in a dotfile repository and linked into the data folder, one through a
    // relative link to a link.
    const std::filesystem::path dotfiles = home.path() / "dotfiles";
    writeText(dotfiles / "settings.json", "{}");
    writeText(dotfiles / "layouts.json", "[]");
    // The two modes differ from each other and from the 0644 that a new file gets under the common
    // umask of 022. A save that puts a new file in place without taking over the old mode would
    // show.
    std::filesystem::permissions(dotfiles / "settings.json", std::filesystem::perms(0600));
    std::filesystem::permissions(dotfiles / "layouts.json", std::filesystem::perms(0640));
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(dotfiles / "settings.json", folder / "settings.json");
    std::filesystem::create_symlink(dotfiles / "layouts.json", dotfiles / "layouts-link.json");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory. Two steps up from the data folder is the home, so the chain runs from here
    // through layouts-link.json to dotfiles/layouts.json.
    std::filesystem::create_symlink("../../dotfiles/layouts-link.json", folder / "layouts.json");

    Settings changed;
    changed.gap = 7;
    ASSERT_EQ(settingsStore().save(changed), std::nullopt);
    ASSERT_EQ(layoutStore().save({layoutNamed("Work")}), std::nullopt);

    // Renaming a new file onto a link replaces the link itself, so a save has to follow the chain
    // first and replace the file at its end.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "layouts.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(dotfiles / "layouts-link.json"));
    EXPECT_EQ(settingsStore().load(), changed);
    EXPECT_EQ(layoutStore().load().at(0).name, "Work");
    // status() follows links, so this would read the target's mode and not that of a link. The
    // mask leaves the nine permission bits for owner, group and others.
    auto mode = [](const std::filesystem::path& p) {
        return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(dotfiles / "settings.json"), std::filesystem::perms(0600));
    EXPECT_EQ(mode(dotfiles / "layouts.json"), std::filesystem::perms(0640));
    EXPECT_EQ(filesIn(dotfiles), (std::vector<std::string>{"layouts-link.json", "layouts.json", "settings.json"}));

    // A link whose target is not there yet gets its target made, and stays a link.
    std::filesystem::remove(dotfiles / "settings.json");
    ASSERT_EQ(settingsStore().save(changed), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "settings.json"));
    EXPECT_EQ(readText(dotfiles / "settings.json"), readText(folder / "settings.json"));

    // A plain document keeps its permissions too.
    std::filesystem::remove(folder / "settings.json");
    writeText(folder / "settings.json", "{}");
    std::filesystem::permissions(folder / "settings.json", std::filesystem::perms(0600));
    ASSERT_EQ(settingsStore().save(changed), std::nullopt);
    EXPECT_EQ(mode(folder / "settings.json"), std::filesystem::perms(0600));
}

TEST_F(StoresTest, ASaveInterruptedBeforeItsRenameLeavesTheOldDocumentWhole)
{
    SettingsStore settings = settingsStore();
    LayoutStore layouts = layoutStore();
    Settings old;
    old.gap = 4;
    ASSERT_EQ(settings.save(old), std::nullopt);
    ASSERT_EQ(layouts.save({layoutNamed("Old")}), std::nullopt);
    const std::string oldSettings = readText(settings.url());
    const std::string oldLayouts = readText(layouts.url());

    // The hook runs when the new content is ready but the old document is still in place;
    // returning false abandons the save there. It is set after the first saves, which have to
    // succeed to leave an old document to compare with.
    settings.beforeReplace = [] { return false; };
    layouts.beforeReplace = [] { return false; };
    Settings changed;
    changed.gap = 9;
    EXPECT_TRUE(settings.save(changed));
    EXPECT_TRUE(layouts.save({layoutNamed("New"), layoutNamed("Newer")}));
    EXPECT_EQ(readText(settings.url()), oldSettings);
    EXPECT_EQ(readText(layouts.url()), oldLayouts);

    // What the crash left behind does not disturb the next run.
    LayoutsLoad l = layoutStore().loadKeepingUnreadable();
    EXPECT_EQ(l.problem, std::nullopt);
    ASSERT_EQ(l.layouts.size(), 1u);
    EXPECT_EQ(l.layouts[0].name, "Old");
    // An abandoned save does not lock the store: with the hook cleared, the same object writes the
    // same settings.
    settings.beforeReplace = nullptr;
    EXPECT_EQ(settings.save(changed), std::nullopt);
    EXPECT_EQ(settingsStore().load(), changed);
}

TEST_F(StoresTest, AWriteIntoAFolderThatCannotTakeItFailsAndLosesNothing)
{
    // A plain file where a folder is needed makes creating anything below it fail. Unlike removed
    // write permission, this also stops a test that runs as root.
    writeText(home.path() / "blocker", "a file, not a folder");
    const std::filesystem::path blocked = home.path() / "blocker" / "Panefit";
    SettingsStore settings(blocked, time, kZone);
    LayoutStore layouts(blocked, time, kZone);
    // A path that leads through a plain file counts as a missing document, not as an unreadable
    // one, so the trouble first shows when saving.
    EXPECT_EQ(settings.loadKeepingUnreadable().problem, std::nullopt);
    EXPECT_EQ(layouts.loadKeepingUnreadable().problem, std::nullopt);

    auto error = settings.save(Settings{});
    ASSERT_TRUE(error);
    EXPECT_NE(error->description.find("blocker"), std::string::npos);
    EXPECT_TRUE(layouts.save({layoutNamed("Work")}));
    EXPECT_EQ(readText(home.path() / "blocker"), "a file, not a folder");
}

TEST_F(StoresTest, NumbersThatAreNotFiniteAreRefusedAndTheOldFileKept)
{
    // The names are bound in the order in which Saved declares its members. Swapping the two
    // strings there would still compile, but each text would then be compared with the wrong file.
    auto [settings, layouts, oldSettings, oldLayouts] = savedOnce();

    Settings bad;
    // JSON has no infinity or NaN, and nlohmann::json writes null for them. The store has to
    // refuse the value before it writes, or the next load would find a null where a number
    // belongs.
    bad.gap = std::numeric_limits<double>::infinity();
    auto settingsError = settings.save(bad);
    ASSERT_TRUE(settingsError);
    EXPECT_FALSE(settingsError->description.empty());

    WindowLayout badLayout = layoutNamed("Bad");
    badLayout.panes[0].rect.w = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(layouts.save({badLayout}));

    EXPECT_EQ(readText(settings.url()), oldSettings);
    EXPECT_EQ(readText(layouts.url()), oldLayouts);
}

TEST_F(StoresTest, ADocumentLargerThanALoadReadsIsRefusedAndTheLastGoodFileKept)
{
    auto [settings, layouts, oldSettings, oldLayouts] = savedOnce();

    Settings huge;
    // The preset alone has as many bytes as the limit allows, so the JSON around it is enough to
    // exceed it.
    huge.preset = std::string(DocumentFile::sizeLimit, 'p');
    std::vector<WindowLayout> many;
    // Five names of 4 MiB make 20 MiB against a limit of 16. No single layout is too large, so the
    // size of the whole document has to be what counts.
    for (char c : std::string("abcde"))
        many.push_back(layoutNamed(std::string(4 * 1024 * 1024, c)));
    // Both saves run while this array is initialised, so the loop just inspects their results.
    const struct {
        const char* file;
        std::optional<FileError> error;
    } rows[] = {
        {"settings.json", settings.save(huge)},
        {"layouts.json", layouts.save(many)},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(row.error) << row.file;
        EXPECT_THAT(row.error->description, ::testing::StartsWith(std::string(row.file) + " would be "));
        EXPECT_THAT(row.error->description, ::testing::HasSubstr("more than the 16 MiB"));
    }
    EXPECT_EQ(readText(settings.url()), oldSettings);
    EXPECT_EQ(readText(layouts.url()), oldLayouts);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"layouts.json", "settings.json"}));

    // What a load still reads is written: the limit holds the final line break too.
    DocumentFile file(folder / "edge.json", time, kZone);
    // replace() appends a line break: 16777215 spaces and one more byte make exactly 16 MiB, which
    // passes. One space more is refused, and the size checked at the end is still that of the
    // first write.
    EXPECT_EQ(file.replace(std::string(DocumentFile::sizeLimit - 1, ' '), {}), std::nullopt);
    EXPECT_EQ(fileIO::readAll(file.url(), DocumentFile::sizeLimit).status, FileRead::Status::ok);
    EXPECT_TRUE(file.replace(std::string(DocumentFile::sizeLimit, ' '), {}));
    EXPECT_EQ(std::filesystem::file_size(file.url()), DocumentFile::sizeLimit);
}

TEST_F(StoresTest, WindowTitlesThatAreNotUtf8AreWrittenRepaired)
{
    LayoutStore layouts = layoutStore();
    WindowLayout l = layoutNamed("Work");
    // By default dump() throws on a string that is not UTF-8, so the encoder has to repair the
    // title first. The file on disk is then sound, and loading it reports no problem, unlike the
    // damaged rows further up.
    l.panes[0].titleContains = "Caf\xe9";
    ASSERT_EQ(layouts.save({l}), std::nullopt);
    LayoutsLoad back = layoutStore().loadKeepingUnreadable();
    EXPECT_EQ(back.problem, std::nullopt);
    ASSERT_EQ(back.layouts.size(), 1u);
    EXPECT_EQ(back.layouts[0].panes[0].titleContains, "Caf\xEF\xBF\xBD");
}

} // namespace
} // namespace panefit
