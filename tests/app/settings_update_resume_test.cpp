/*
 * Checks the short-lived receipt that carries the name of an open settings pane from one run to
 * the next. The first test puts many kinds of thing at the receipt's path and expects consume to
 * give a pane only for a fresh, small, regular file, and to clear the path whatever was there. The
 * second writes with remember and reads back with consume. Time is passed in, so no test waits.
 */
#include "app/settings_update_resume.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace panefit::testing {
namespace {

namespace fs = std::filesystem;
namespace resume = settingsUpdateResume;

// 2026-03-05 12:00 UTC, and the same moment as seconds since 2001.
const resume::Time now{std::chrono::seconds(1772712000)};
constexpr double nowSince2001 = 1772712000.0 - 978307200.0;

std::string receipt(const std::string& pane, double writtenAt)
{
    // to_string writes six decimals, so a receipt 599 seconds old holds 794404201.000000. The pane
    // goes in unescaped and must need no JSON escaping.
    return R"({"pane":")" + pane + R"(","writtenAt":)" + std::to_string(writtenAt) + "}";
}

TEST(SettingsUpdateResumeTest, AReceiptIsUsedOnlyWhenFreshAndAlwaysDeleted)
{
    TempHome home;
    const fs::path file = home.path() / "Panefit" / resume::fileName;
    const fs::path target = home.path() / "target.json";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::optional<std::string> pane;
    };
    auto write = [&](const std::string& bytes) {
        // The bytes are copied into the closure because it runs later, in the loop, when the
        // argument is gone. The path outlives the closures and is held by reference.
        return [&file, bytes] {
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
        };
    };
    std::string padded = receipt("about", nowSince2001 - 1);
    // Spaces after the opening brace keep the JSON valid, so the 4095 and 4096 byte rows differ in
    // size alone and pin the limit.
    padded.insert(1, 4095 - padded.size(), ' ');
    const std::vector<Case> cases{
        {"missing", [] {}, std::nullopt},
        {"fresh", write(receipt("layouts", nowSince2001 - 599)), "layouts"},
        {"old", write(receipt("layouts", nowSince2001 - 600)), std::nullopt},
        {"from the future", write(receipt("layouts", nowSince2001 + 1)), std::nullopt},
        {"empty pane", write(receipt("", nowSince2001 - 1)), std::nullopt},
        {"unknown pane is passed on", write(receipt("nowhere", nowSince2001 - 1)), "nowhere"},
        {"garbage", write("{\"pane\": 3, \"writtenAt\": \"x\"}"), std::nullopt},
        {"not json", write("\xff\xfe not json"), std::nullopt},
        {"4095 bytes", write(padded), "about"},
        {"4096 bytes", write(" " + padded), std::nullopt},
        {"a big file", write(std::string(10 << 20, ' ')), std::nullopt},
        {"a FIFO", [&] {
             fs::create_directories(file.parent_path());
             // A plain open for reading would wait for a writer that never comes, so consume has
             // to turn a FIFO away without blocking.
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         }, std::nullopt},
        {"a link to a good receipt", [&] {
             fs::create_directories(file.parent_path());
             std::ofstream(target) << receipt("layouts", nowSince2001 - 1);
             fs::create_symlink(target, file);
         }, std::nullopt},
        {"a link to /dev/zero", [&] {
             fs::create_directories(file.parent_path());
             // Reading this device never reaches an end.
             fs::create_symlink("/dev/zero", file);
         }, std::nullopt},
        {"a folder", [&] { fs::create_directories(file); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto got = resume::consume(file, now);
        EXPECT_EQ(got ? std::optional(got->pane) : std::nullopt, c.pane);
        // symlink_status looks at the link itself, so a link left behind is noticed whatever it
        // points to.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        std::error_code ignored;
        // Clears the path even after a failed row, so that the next one starts from nothing.
        fs::remove_all(file, ignored);
    }
    // The link went, its target stayed.
    EXPECT_TRUE(fs::exists(target));
}

TEST(SettingsUpdateResumeTest, RememberWritesForAVisibleWindowAndClearsOtherwise)
{
    TempHome home;
    const fs::path file = home.path() / "no-folder-yet" / resume::fileName;
    EXPECT_EQ(resume::remember(file, true, "layouts", now), std::nullopt);
    // Reading five seconds later shows that writtenAt comes from the file and not from the time of
    // reading.
    const auto got = resume::consume(file, now + std::chrono::seconds(5));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pane, "layouts");
    EXPECT_EQ(got->writtenAt, now);

    // A receipt must exist first, or the missing file below would prove nothing.
    EXPECT_EQ(resume::remember(file, true, "about", now), std::nullopt);
    EXPECT_EQ(resume::remember(file, false, "about", now), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace panefit::testing
