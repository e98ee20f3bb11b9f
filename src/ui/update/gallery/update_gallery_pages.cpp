/*
 * Builds the gallery's pages for the update window. A page carries a name, a width and a factory,
 * and its session and sheet come into being when that factory is called. The factory fills a new
 * session with a version, date and notes address, lets the page's setter add its stage and data,
 * and passes it to a widget that owns both session and sheet. No update engine takes part.
 */
#include "ui/update/gallery/update_gallery_pages.h"

#include "model/update_session.h"
#include "ui/update/update_sheet.h"
#include "ui/update/update_sheet_texts.h"

#include <QVBoxLayout>

#include <memory>

namespace panefit::ui {

namespace {

using Kind = UpdateSession::StageKind;

// Owns the session its sheet draws, and lets the sheet go first.
class SheetPage : public QWidget {
public:
    SheetPage(std::unique_ptr<UpdateSession> session, DesktopServices& desktop) : m_session(std::move(session))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_sheet = new UpdateSheet(*m_session, desktop, this);
        layout->addWidget(m_sheet);
    }
    // The sheet works on the session by reference. Left to the QWidget base, it would be deleted
    // after m_session is gone. Deleting it here also takes it off the child list, so the base does
    // not delete it again.
    ~SheetPage() override { delete m_sheet; }

private:
    std::unique_ptr<UpdateSession> m_session;
    UpdateSheet* m_sheet;
};

std::vector<ReleaseNotes::Section> someNotes()
{
    return {{"New",
             {"**Layouts** remember the display they were made for.", "A pane can be split across or down from the inspector.",
              "Press `Ctrl`+`Alt`+`Z` to undo the last placement; see [the guide](https://panefit.marrowkit.com/guide)."}},
            {"Fixes", {"Windows of a closed display come back to where they were."}}};
}

std::vector<ReleaseNotes::Section> manyNotes()
{
    std::vector<ReleaseNotes::Section> out = someNotes();
    // An empty heading makes the sheet title this card "What's New". With the two sections of
    // someNotes() that gives three cards and 3 + 1 + 9 = 13 items.
    ReleaseNotes::Section more{"", {}};
    for (int i = 1; i <= 9; ++i)
        more.items.push_back("Smaller fix number " + std::to_string(i) + ", with a line long enough to wrap onto a second line here.");
    out.push_back(more);
    return out;
}

GalleryPage stagePage(const QString& name, std::function<void(UpdateSession&)> set)
{
    return {QStringLiteral("update window ") + name,
            [set](DesktopServices& desktop) -> QWidget* {
                // Made inside the factory, so two calls give two independent pages. The session is
                // filled first because the sheet draws its state in its constructor.
                auto session = std::make_unique<UpdateSession>();
                session->setVersion("1.6.0");
                session->setReleased(std::chrono::sys_days{std::chrono::March / 5 / 2026} + std::chrono::hours(17));
                // With this address, no notes and no failure, the sheet shows its loading line;
                // the "found loading notes" page relies on that.
                session->setNotesURL(std::string("https://") + updateSheet::siteHost + "/release-notes/Panefit-1.6.0.html");
                set(*session);
                return new SheetPage(std::move(session), desktop);
            },
            updateSheet::width};
}

} // namespace

std::vector<GalleryPage> updateGalleryPages()
{
    return {
        stagePage("checking", [](UpdateSession& s) { s.setStage(Kind::checking); }),
        stagePage("found", [](UpdateSession& s) {
            s.setNotes(someNotes());
            s.setStage(Kind::found);
        }),
        stagePage("found loading notes", [](UpdateSession& s) { s.setStage(Kind::found); }),
        stagePage("found notes failed", [](UpdateSession& s) {
            s.setNotesFailed(true);
            s.setStage(Kind::found);
        }),
        stagePage("found many notes", [](UpdateSession& s) {
            s.setNotes(manyNotes());
            s.setStage(Kind::found);
        }),
        stagePage("downloading", [](UpdateSession& s) {
            s.setNotes(someNotes());
            s.setExpected(3'140'000);
            s.setReceived(1'950'000);
            s.setStage(Kind::downloading);
        }),
        stagePage("downloading unknown length", [](UpdateSession& s) {
            // No expected length is set, so this page has a count without a total. It has no notes
            // either, so the loading line stands under the progress card.
            s.setReceived(420'000);
            s.setStage(Kind::downloading);
        }),
        stagePage("extracting", [](UpdateSession& s) {
            s.setNotes(someNotes());
            s.setExtraction(0.4);
            s.setStage(Kind::extracting);
        }),
        stagePage("installing", [](UpdateSession& s) { s.setStage(Kind::installing); }),
        stagePage("up to date", [](UpdateSession& s) { s.setStage(Kind::upToDate); }),
        stagePage("failed", [](UpdateSession& s) {
            s.setStage(UpdateSession::Stage::failed(
                "The download from panefit.marrowkit.com stopped part way. Check the computer is online and press Try Again."));
        }),
    };
}

} // namespace panefit::ui
