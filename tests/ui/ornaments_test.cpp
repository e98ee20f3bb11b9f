/*
 * Checks the drafting grid, the painted mark, the menu header, the status line and the build
 * stamp. The painting tests draw into images and compare single pixels with a small tolerance. The
 * stamp tests follow a stamp from the CMake script that writes it, through the candidate paths, to
 * the revision that stampSha reads. They run cmake and git as real programs, take the source and
 * build folders from macros, and keep their own files in a temporary home. The last test also
 * needs a build tree in which the stamp has already been written.
 */
#include "ui/kit/app_status.h"
#include "ui/kit/build_stamp.h"
#include "ui/kit/drafting_grid.h"
#include "ui/kit/menu_header.h"
#include "ui/kit/panefit_mark.h"

#include "pixels.h"
#include "support/temp_home.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>

namespace panefit::ui {
namespace {

// Lines run from 0 in whole steps while they stay within the size: at a width of 100 the next x
// after 84 would be 112, so it is left out. In the last case 56 gives x at 0, 28 and 56, and a
// height of 0 still gives the line at y = 0, hence 3 + 1.
TEST(DraftingGridTest, LinesFromTheTopLeftWhileWithinTheSize)
{
    const auto lines = gridLines(100, 60, 28);
    std::vector<double> xs;
    std::vector<double> ys;
    // A line whose two x values are equal is vertical and is sorted by its x; the others are
    // horizontal and are sorted by their y.
    for (const QLineF& l : lines)
        (l.x1() == l.x2() ? xs : ys).push_back(l.x1() == l.x2() ? l.x1() : l.y1());
    EXPECT_EQ(xs, (std::vector<double>{0, 28, 56, 84}));
    EXPECT_EQ(ys, (std::vector<double>{0, 28, 56}));
    // A size that is a whole multiple gets a last line on the edge.
    EXPECT_EQ(gridLines(56, 0, 28).size(), 3u + 1u);
}

TEST(DraftingGridTest, AStepThatCannotAdvanceDrawsNothingAndATinyOneIsCapped)
{
    // Adding 0 never moves on, a negative step moves away from the far edge, and NaN or infinity
    // gives no usable position, so each of these must end with no lines instead of a loop without
    // end.
    for (double step : {0.0, -28.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(gridLines(100, 60, step).empty()) << step;
    // One infinite side is enough to draw nothing, even though the other side is finite.
    EXPECT_TRUE(gridLines(std::numeric_limits<double>::infinity(), 60, 28).empty());
    // Uncapped, this would ask for about four billion vertical lines and three billion horizontal
    // ones; the total stops at the cap for each direction.
    const auto many = gridLines(4000, 3000, 1e-6);
    EXPECT_EQ(many.size(), 2 * gridLineCap);
}

TEST(PanefitMarkTest, ElevenVerticesOnTheGridAndChalkOutlineOnlyInDark)
{
    const QPolygonF outline = panefitMarkOutline();
    EXPECT_EQ(outline.size(), 11);
    for (const QPointF& p : outline) {
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x(), 64);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), 64);
    }
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; the transparent corner
        // below relies on that.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintPanefitMark(painter, QRectF(0, 0, 64, 64), true, scheme);
        // Painting must end before the pixels are read.
        painter.end();
        // Bottom middle: the tile, except on its outermost pixel row in dark, where the outline is.
        EXPECT_TRUE(testing::near(image.pixelColor(32, 60), Board::markTile()));
        const QColor edge = image.pixelColor(32, 63);
        // One comparison serves both schemes: in light the edge row is the tile's colour, in dark
        // it must differ from it.
        EXPECT_EQ(testing::near(edge, Board::markTile(), 4), scheme == Scheme::light);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // the rounded corner
        EXPECT_TRUE(testing::near(image.pixelColor(32, 4), Board::accent()));
    }
    // The same mark without its tile, scaled from 64 to 18 px, so the space around the shape has
    // to stay transparent.
    QImage bare(18, 18, QImage::Format_ARGB32_Premultiplied);
    bare.fill(Qt::transparent);
    QPainter painter(&bare);
    paintPanefitMark(painter, QRectF(0, 0, 18, 18), false, Scheme::dark);
    painter.end();
    EXPECT_EQ(qAlpha(bare.pixel(9, 16)), 0); // no tile below the zig-zag
    EXPECT_EQ(qAlpha(bare.pixel(9, 2)), 255);
}

TEST(MenuHeaderTest, NeverNarrowerThan276AndInkInBothSchemes)
{
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        auto window = testing::host(scheme, QSize(500, 100));
        auto* header = new MenuHeader(window.get());
        header->resize(200, 52);
        // QWidget::resize keeps to the minimum width, so the 200 asked for above becomes 276.
        EXPECT_EQ(header->width(), 276);
        // 420 px is wide enough for a sample column at x = 400, 20 px from the right edge.
        header->resize(420, header->sizeHint().height());
        const QImage image = testing::shot(header);
        EXPECT_TRUE(testing::near(image.pixelColor(400, 4), Board::ink()));
        // The two lowest pixel rows are in the accent colour and the third from the bottom is ink
        // again, so the rule is exactly 2 px high.
        EXPECT_TRUE(testing::near(image.pixelColor(400, image.height() - 1), Board::accent()));
        EXPECT_TRUE(testing::near(image.pixelColor(400, image.height() - 2), Board::accent()));
        EXPECT_TRUE(testing::near(image.pixelColor(400, image.height() - 3), Board::ink()));
    }
}

TEST(StatusTest, FirstProblemThatAppliesAndTheReadyAnswer)
{
    // Each row's inputs are the trust flag, the competitors, the count of refused shortcuts and
    // the count of notices. The line names only the first problem in that order, and of several
    // competitors only the first.
    const struct {
        const char* name;
        StatusInputs inputs;
        const char* line;
        bool ready;
    } rows[] = {
        {"untrusted beats everything", {false, {"Rectangle"}, 1, 1}, "Waiting on control of other windows", false},
        {"first competitor only", {true, {"Rectangle", "SizeUp"}, 0, 0}, "Rectangle is also running", false},
        {"a refused shortcut", {true, {}, 1, 0}, "A shortcut is not working", false},
        {"two refused shortcuts are counted", {true, {}, 2, 0}, "2 shortcuts are not working", false},
        {"a notice counts but is not named", {true, {}, 0, 1}, "Ready", false},
        {"nothing amiss", {true, {}, 0, 0}, "Ready", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(statusLine(row.inputs), row.line) << row.name;
        EXPECT_EQ(isReady(row.inputs), row.ready) << row.name;
    }
}

// Gives each test its own temporary home laid out like an install prefix, with stamps under
// share/panefit and lookups starting from the bin folder beside it.
class BuildStampTest : public ::testing::Test {
protected:
    // This must stay above dir, which is built from home.path(), because members are initialised
    // in the order they are declared.
    panefit::testing::TempHome home;
    std::filesystem::path dir = home.path() / "share" / "panefit";

    void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        // Opening the stream empties an existing file, and the temporary closes at the end of the
        // statement, so the text is on disk before anything reads it.
        std::ofstream(file) << text;
    }
    std::vector<std::filesystem::path> candidates() { return stampCandidates(home.path() / "bin"); }
};

TEST_F(BuildStampTest, OnlyACompleteStampGivesItsRevision)
{
    // The extra key must be ignored and the "+" kept as part of the revision.
    const std::string complete =
        R"({"sha":"abc1234+","subject":"s","committed":"2025-01-01T00:00:00Z","branch":"main","built_at":"2025-01-02T00:00:00Z","extra":1})";
    // A single missing or wrongly typed field discards the whole stamp: in the branch rows the sha
    // itself is fine, yet the answer is "unknown".
    const struct {
        const char* name;
        std::string text;
        const char* sha;
    } rows[] = {
        {"complete", complete, "abc1234+"},
        {"branch missing",
         R"({"sha":"abc","subject":"s","committed":"c","built_at":"b"})", "unknown"},
        {"branch a number", R"({"sha":"abc","subject":"s","committed":"c","branch":7,"built_at":"b"})", "unknown"},
        {"sha null", R"({"sha":null,"subject":"s","committed":"c","branch":"m","built_at":"b"})", "unknown"},
        {"not an object", R"(["abc"])", "unknown"},
        {"not json", "sha=abc", "unknown"},
    };
    // This has to run before the loop, whose first write creates the file.
    EXPECT_EQ(stampSha(candidates()), "unknown") << "no file";
    for (const auto& row : rows) {
        write(dir / "build-stamp.json", row.text);
        EXPECT_EQ(stampSha(candidates()), row.sha) << row.name;
    }
    // The loop left broken text behind, so a complete stamp is put back. Now two valid stamps
    // compete, and the one in the Stamp folder has to win.
    write(dir / "build-stamp.json", complete);
    write(dir / "Stamp" / "build-stamp.json",
          R"({"sha":"fromStamp","subject":"s","committed":"c","branch":"m","built_at":"b"})");
    EXPECT_EQ(stampSha(candidates()), "fromStamp");
}

// Runs a program and gives its trimmed output, or "(failed)" when it could not start or failed.
std::string outputOf(const QString& program, const QStringList& args, const QStringList& environment = {})
{
    QProcess process;
    // A given environment replaces the inherited one completely, so a list with only PATH leaves
    // the program nothing else.
    if (!environment.isEmpty())
        process.setEnvironment(environment);
    // The arguments go to the program as a list without a shell, so paths with spaces need no
    // quoting. The stamp files below are named after their rows and do contain spaces.
    process.start(program, args);
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString()
               : std::string("(failed)");
}

// git's own answer about a source folder, "(failed)" when git is missing or the folder is no checkout.
std::string gitSays(const std::filesystem::path& source, const QStringList& args)
{
    // With -C git works from the given folder, whatever the test's own working directory is.
    return outputOf(QStringLiteral("git"), QStringList{QStringLiteral("-C"), QString::fromStdString(source.string())} + args);
}

// The stamp names a revision only where git can read one: without git (none installed, or a copy
// of the sources without .git) every fact but the build time reads "unknown", as About shows for a
// source tarball, and the build still succeeds.
TEST_F(BuildStampTest, TheStampNamesARevisionOnlyWhereGitCanReadIt)
{
    const std::filesystem::path checkout = PANEFIT_SOURCE_DIR;
    const std::filesystem::path copy = home.path() / "copy";
    const std::filesystem::path copyWithGitFolder = home.path() / "copy-with-git-folder";
    // An empty folder used as the whole PATH makes git impossible to find by name.
    const std::filesystem::path noGit = home.path() / "no-git-bin";
    std::filesystem::create_directories(copy);
    std::filesystem::create_directories(noGit);
    // Just enough to look like a checkout from outside; its row runs without git.
    write(copyWithGitFolder / ".git" / "HEAD", "ref: refs/heads/main\n");
    const QString withGit = QStringLiteral("PATH=") + qEnvironmentVariable("PATH");
    const QString withoutGit = QStringLiteral("PATH=") + QString::fromStdString(noGit.string());

    // Where git reads the checkout, its facts; where it cannot (git missing here, a tarball), "unknown".
    const std::string head = gitSays(checkout, {"rev-parse", "--short=12", "HEAD"});
    // The expectation follows the machine, so the test also passes where the sources are no
    // checkout or git is not installed.
    const bool gitReadsCheckout = head != "(failed)";
    const struct {
        const char* name;
        std::filesystem::path source;
        QString path;
        bool named;
    } rows[] = {
        {"a git checkout", checkout, withGit, gitReadsCheckout},
        {"a copy without .git", copy, withGit, false},
        {"git missing, .git present", copyWithGitFolder, withoutGit, false},
        {"git missing, a real checkout", checkout, withoutGit, false},
    };
    for (const auto& row : rows) {
        // Each row writes to a file of its own, so a stamp left by an earlier row cannot pass for
        // this one's.
        const std::filesystem::path output = home.path() / "stamps" / (std::string(row.name) + ".json");
        ASSERT_NE(outputOf(QStringLiteral(PANEFIT_CMAKE),
                           {"-DSOURCE_DIR=" + QString::fromStdString(row.source.string()),
                            "-DOUTPUT=" + QString::fromStdString(output.string()), "-P",
                            QStringLiteral(PANEFIT_SOURCE_DIR "/packaging/write_build_stamp.cmake")},
                           {row.path}),
                  "(failed)")
            << row.name;
        std::ifstream in(output);
        // With exceptions turned off, a missing or malformed file gives a discarded value that is
        // no object, so the next check fails with the row's name instead of throwing.
        const nlohmann::json stamp = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(stamp.is_object()) << row.name;
        if (row.named) {
            const std::string sha = stamp.value("sha", "");
            // The stamp may carry a "+" after the revision, so both forms are accepted.
            EXPECT_TRUE(sha == head || sha == head + "+") << row.name << ": " << sha << " for " << head;
            EXPECT_EQ(stamp.value("subject", ""), gitSays(row.source, {"log", "-1", "--format=%s"})) << row.name;
            EXPECT_EQ(stamp.value("committed", ""), gitSays(row.source, {"log", "-1", "--format=%cI"})) << row.name;
            EXPECT_EQ(stamp.value("branch", ""), gitSays(row.source, {"rev-parse", "--abbrev-ref", "HEAD"})) << row.name;
        } else {
            for (const char* key : {"sha", "subject", "committed", "branch"})
                EXPECT_EQ(stamp.value(key, ""), "unknown") << row.name << ": " << key;
        }
        // The build time needs no git, so it is checked for every row. Only its form is compared,
        // as in 2025-01-02T00:00:00Z, since the moment itself differs on each run.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                        .match(QString::fromStdString(stamp.value("built_at", "")))
                        .hasMatch())
            << row.name;
        // The program reads such a stamp as it is written.
        write(dir / "build-stamp.json", nlohmann::json(stamp).dump());
        // Closes the circle from writer to reader: even a stamp full of "unknown" must be readable
        // and give "unknown" back.
        EXPECT_EQ(stampSha(candidates()), row.named ? stamp.value("sha", "") : "unknown") << row.name;
    }
}

// The build writes the stamp where the program in the build tree reads it, and installs it where
// the installed program (the Debian package, the per-user copy) reads it.
TEST_F(BuildStampTest, TheBuildStampsItsRevisionAndInstallsTheStamp)
{
    // This is the revision at the time of the test, while the stamp holds the one from when it was
    // written. After a new commit the two differ until the stamp is written again.
    const std::string head = gitSays(PANEFIT_SOURCE_DIR, {"rev-parse", "--short=12", "HEAD"});
    // In the build tree this folder plays the part of bin, and the candidates are worked out from
    // it.
    const std::filesystem::path buildBin = std::filesystem::path(PANEFIT_BUILD_DIR) / "src" / "app";
    const std::string sha = stampSha(stampCandidates(buildBin));
    if (head == "(failed)")
        EXPECT_EQ(sha, "unknown") << "git cannot read the sources";
    else
        EXPECT_TRUE(sha == head || sha == head + "+") << sha << " for " << head;

    const std::filesystem::path prefix = home.path() / "prefix";
    // Installs only the stamp component into a temporary prefix, so the real system is left alone.
    ASSERT_NE(outputOf(QStringLiteral(PANEFIT_CMAKE), {"--install", PANEFIT_BUILD_DIR, "--prefix",
                                                       QString::fromStdString(prefix.string()), "--component", "stamp"}),
              "(failed)");
    // The installed stamp is compared with the build tree's and not with git, so this also holds
    // when both say "unknown".
    EXPECT_EQ(stampSha(stampCandidates(prefix / "bin")), sha);
}

} // namespace
} // namespace panefit::ui
