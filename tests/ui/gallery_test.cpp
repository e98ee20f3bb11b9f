// The gallery program end to end: every page in both schemes, at 1x and 2x, with an index.

#include "support/temp_home.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

namespace {

// An exitCode of -1 stands for a run that did not start or did not finish in time; both texts are
// then empty.
struct GalleryRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the gallery program to its end and collects its exit code and output. A run that takes over
// 60 seconds is given up, and the QProcess destructor then kills it.
GalleryRun gallery(const QStringList& args)
{
    QProcess process;
    // The arguments go to the program directly with no shell between, so a pattern such as butt*
    // arrives unexpanded.
    process.start(QStringLiteral(PANEFIT_GALLERY), args);
    GalleryRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST(GalleryTest, RendersEveryPageInBothSchemesAndDumpsTheirTrees)
{
    // Declared first so that it outlives the run and the reading of the pictures, which lie below
    // its path.
    panefit::testing::TempHome home;
    const QString out = QString::fromStdString((home.path() / "one").string());
    const GalleryRun run = gallery({QStringLiteral("--out"), out, QStringLiteral("--dump")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Standard output has to be the JSON index and nothing else; any stray line there makes
    // parse() throw and the test fail.
    const nlohmann::json index = nlohmann::json::parse(run.out);
    ASSERT_TRUE(index.is_array());
    std::set<std::string> pages;
    std::set<std::string> names;
    // A std::function and not an auto lambda, because the body calls itself by name. at() throws
    // when a node has no name, while children may be left out.
    const std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& node) {
        names.insert(node.at("name").get<std::string>());
        if (node.contains("children"))
            for (const auto& child : node.at("children"))
                collect(child);
    };
    for (const auto& picture : index) {
        // Page and scheme are joined to one key, such as buttons-dark, so that the loops below can
        // ask for each pair.
        pages.insert(picture.at("page").get<std::string>() + "-" + picture.at("scheme").get<std::string>());
        const QImage image(out + QLatin1Char('/') + QString::fromStdString(picture.at("file").get<std::string>()));
        ASSERT_FALSE(image.isNull());
        // The index gives the size as width, then height, and it must agree with the file really
        // written.
        EXPECT_EQ(image.width(), picture.at("pixels")[0].get<int>());
        EXPECT_EQ(image.height(), picture.at("pixels")[1].get<int>());
        collect(picture.at("tree"));
    }
    // Asks for 10 pages in 2 schemes, 20 keys in all. Further pages in the index are allowed.
    for (const char* page : {"tokens", "buttons", "switches", "fields", "sheets", "notices", "keycaps", "icons", "fades",
                             "ornaments"})
        for (const char* scheme : {"light", "dark"})
            EXPECT_TRUE(pages.count(std::string(page) + "-" + scheme)) << page << " " << scheme;
    // Object names follow the rule, so the dump finds the pieces.
    for (const char* name : {"gallery.buttons.primary.pressed", "gallery.switches.offDisabled", "gallery.fields.slider.empty",
                             "gallery.notices.notice.save-failed.dismiss", "gallery.fields.segmented.1.segment.2"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(GalleryTest, TwiceTheScaleIsTwiceThePixelsAndBadOptionsFail)
{
    panefit::testing::TempHome home;
    const QString one = QString::fromStdString((home.path() / "one").string());
    const QString two = QString::fromStdString((home.path() / "two").string());
    // Selects the page by a pattern, while the run below gives its full name; both have to lead to
    // the buttons page.
    ASSERT_EQ(gallery({QStringLiteral("--out"), one, QStringLiteral("--only"), QStringLiteral("butt*"),
                       QStringLiteral("--scheme"), QStringLiteral("dark")})
                  .exitCode,
              0);
    ASSERT_EQ(gallery({QStringLiteral("--out"), two, QStringLiteral("--only"), QStringLiteral("buttons"),
                       QStringLiteral("--scheme"), QStringLiteral("dark"), QStringLiteral("--scale"), QStringLiteral("2")})
                  .exitCode,
              0);
    const QImage small(one + QStringLiteral("/buttons-dark@1x.png"));
    const QImage large(two + QStringLiteral("/buttons-dark@2x.png"));
    ASSERT_FALSE(small.isNull());
    EXPECT_TRUE(QImage(one + QStringLiteral("/buttons-light@1x.png")).isNull()) << "only the dark scheme was asked for";
    // A missing 2x file would load as a null image of size 0 by 0, which cannot be twice the size
    // of a picture that did load, so it fails here as well.
    EXPECT_EQ(large.size(), small.size() * 2);

    // The exit codes differ by cause: 2 for a value that an option does not accept, 1 for a valid
    // pattern that matches no page.
    EXPECT_EQ(gallery({QStringLiteral("--scale"), QStringLiteral("3")}).exitCode, 2);
    EXPECT_EQ(gallery({QStringLiteral("--scheme"), QStringLiteral("sepia")}).exitCode, 2);
    EXPECT_EQ(gallery({QStringLiteral("--out"), one, QStringLiteral("--only"), QStringLiteral("nothing*")}).exitCode, 1);
}

// Pages that show files (the About pane's data folder) show fixed ones: two runs give the same
// pixels, so a changed picture always means a changed interface.
TEST(GalleryTest, TwoRunsOfTheAboutPagesGiveTheSamePictures)
{
    panefit::testing::TempHome home;
    const QString one = QString::fromStdString((home.path() / "one").string());
    const QString two = QString::fromStdString((home.path() / "two").string());
    for (const QString& out : {one, two})
        ASSERT_EQ(gallery({QStringLiteral("--out"), out, QStringLiteral("--only"), QStringLiteral("settings-about*")}).exitCode,
                  0);
    // Both listings are sorted by name, so they can be compared as they are and each file is
    // paired with its namesake.
    const QStringList files = QDir(one).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Keeps the test from passing on empty folders, where there would be nothing to compare.
    ASSERT_GE(files.size(), 10);
    EXPECT_EQ(QDir(two).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), files);
    for (const QString& file : files) {
        const QImage first(one + QLatin1Char('/') + file);
        const QImage second(two + QLatin1Char('/') + file);
        // Checking the first picture is enough: if only the second failed to load, the comparison
        // below would find them different.
        ASSERT_FALSE(first.isNull()) << file.toStdString();
        EXPECT_TRUE(first == second) << file.toStdString() << " differs between two runs";
    }
}

} // namespace
