// panefit-gallery: renders every piece of the interface kit in every state to PNG, light and
// dark, at 1x or 2x, and with --dump prints a JSON index of the pictures and their widget trees.
// Deterministic: offscreen, en_US, Europe/Berlin, animations at their end state. --reverse lays
// everything out right to left, as a right-to-left language would, into "-rtl" files. A warning
// from Qt about a font fails the run (status 1), the pictures written all the same.
//
//   panefit-gallery --out DIR [--scheme light|dark|both] [--scale 1|2] [--only GLOB] [--reverse] [--dump]

#include "ui/desktop_services.h"
#include "ui/gallery/gallery_pages.h"
#include "ui/kit/animation.h"
#include "ui/kit/scheme.h"
#include "ui/layouts/gallery/layouts_gallery_pages.h"
#include "ui/settings/gallery/settings_gallery_pages.h"
#include "ui/tour/gallery/tour_gallery_pages.h"
#include "ui/tray/gallery/status_menu_gallery_pages.h"
#include "ui/update/gallery/update_gallery_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace panefit::ui;

// Nothing leaves the gallery: links and file reveals are ignored.
class NoDesktop final : public DesktopServices {
public:
    // Overridden with an empty body, so a page can be clicked or built with this object and the
    // call simply ends here.
    void openUrl(const QUrl&) override {}
    void showFile(const QString&) override {}
    void openOwnLink(const QString&) override {}
};

// The defaults make a run without arguments render all pages in both schemes at 1x into "gallery"
// under the working directory.
struct Options {
    QString out = QStringLiteral("gallery");
    std::vector<Scheme> schemes{Scheme::light, Scheme::dark};
    int scale = 1;
    QString only = QStringLiteral("*");
    bool dump = false;
    bool reverse = false;
};

// Qt warns about a font ("QFont::setPixelSize: Pixel size <= 0 (-5979)") when a size asked for
// came out wrong: the pictures would not show what the windows are made with, so the run fails.
// Every message still reaches the standard error as before.
std::vector<std::string> fontWarnings;
// Set in main to the handler that was installed before recordFontWarnings, which forwards to it.
QtMessageHandler passOn = nullptr;

// Only the start of the text is compared, so a message beginning with "QFont::" counts whatever
// its type.
void recordFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QFont::")))
        fontWarnings.push_back(message.toStdString());
    if (passOn)
        passOn(type, context, message);
}

// Returns the exit status so that main can leave with `return usage(...)`; 2 marks a wrong command
// line, while runs that fail later end with 1.
int usage(const char* message)
{
    std::fprintf(stderr, "panefit-gallery: %s\nusage: panefit-gallery --out DIR [--scheme light|dark|both] "
                         "[--scale 1|2] [--only GLOB] [--reverse] [--dump]\n",
                 message);
    return 2;
}

// Describes a widget and, recursively, its visible descendants. Positions are relative to `root`,
// not to the parent: a label at (10, 5) in a panel at (24, 40) is listed at (34, 45). They are
// logical pixels, so the scale option does not change them.
nlohmann::json tree(const QWidget* widget, const QWidget* root)
{
    nlohmann::json node;
    node["name"] = widget->objectName().toStdString();
    node["class"] = widget->metaObject()->className();
    const QPoint at = widget == root ? QPoint(0, 0) : widget->mapTo(root, QPoint(0, 0));
    node["geometry"] = {at.x(), at.y(), widget->width(), widget->height()};
    node["enabled"] = widget->isEnabled();
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
        if (button->isCheckable())
            node["checked"] = button->isChecked();
    } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
        // A rich text label would put its markup into the index, so its text is left empty and the
        // accessible name below stands in.
        text = label->textFormat() == Qt::RichText ? QString() : label->text();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        text = edit->text();
    }
    // Pieces that paint their own text are none of the three classes above; they can be read in
    // the index only through their accessible name.
    if (text.isEmpty())
        text = widget->accessibleName();
    if (!text.isEmpty())
        node["text"] = text.toStdString();
    // Hidden widgets are left out, and so are child windows, whose position is not part of the
    // root's picture. "children" and "text" are written only when there is something in them, so a
    // reader must accept nodes without these keys.
    nlohmann::json children = nlohmann::json::array();
    for (const QObject* child : widget->children())
        if (auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow() && w->isVisibleTo(root))
            children.push_back(tree(w, root));
    if (!children.empty())
        node["children"] = std::move(children);
    return node;
}

// Draws `widget` (and what lies under it in `root`) into `painter` at its place in `root`.
void renderAt(QPainter& painter, QWidget* widget, QWidget* root)
{
    const QPoint at = widget->mapTo(root, QPoint(0, 0));
    // DrawWindowBackground is left out on purpose of the flags: the widget is painted over what
    // the picture already holds at that place.
    widget->render(&painter, at, QRegion(), QWidget::DrawChildren);
}

} // namespace

// Arguments are checked before Qt starts, then the environment is fixed, then each matching page
// is built and saved once per scheme. Font warnings and the index come last.
int main(int argc, char** argv)
{
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // message. With `--out a --scale`, "--scale" has i = 2 and 3 < 3 is false.
        const bool hasValue = i + 1 < args.size();
        if (a == "--dump") {
            options.dump = true;
        } else if (a == "--reverse") {
            options.reverse = true;
        } else if (a == "--out" && hasValue) {
            options.out = QString::fromStdString(args[++i]);
        } else if (a == "--scheme" && hasValue) {
            const std::string v = args[++i];
            if (v == "light")
                options.schemes = {Scheme::light};
            else if (v == "dark")
                options.schemes = {Scheme::dark};
            else if (v == "both")
                options.schemes = {Scheme::light, Scheme::dark};
            else
                return usage("--scheme takes light, dark or both");
        } else if (a == "--scale" && hasValue) {
            const std::string v = args[++i];
            if (v != "1" && v != "2")
                return usage("--scale takes 1 or 2");
            options.scale = v == "2" ? 2 : 1;
        } else if (a == "--only" && hasValue) {
            options.only = QString::fromStdString(args[++i]);
        } else {
            return usage(("unknown or incomplete option: " + a).c_str());
        }
    }

    // Deterministic pictures wherever the gallery runs.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These variables must be set before QApplication is constructed, since it chooses its
    // platform and reads the locale at that point.
    setenv("TZ", "Europe/Berlin", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    // An inherited factor would enlarge the output on top of the scale option.
    unsetenv("QT_SCALE_FACTOR");
    // Installed before QApplication so that font warnings raised during its start count as well.
    passOn = qInstallMessageHandler(recordFontWarnings);
    // Qt is given the program name only and never sees the gallery's own options. QApplication
    // keeps a reference to this count, so it must outlive `app`.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installBoardFont();
    if (options.reverse)
        QApplication::setLayoutDirection(Qt::RightToLeft);
    animations::setEnabled(false);

    if (!QDir().mkpath(options.out)) {
        std::fprintf(stderr, "panefit-gallery: cannot create %s\n", qPrintable(options.out));
        return 1;
    }
    // The expression is anchored at both ends: `--only tab` matches a page named exactly "tab",
    // and `--only tab*` is needed for names that start with it.
    const QRegularExpression only(QRegularExpression::wildcardToRegularExpression(options.only));
    NoDesktop desktop;
    nlohmann::json index = nlohmann::json::array();
    int rendered = 0;

    std::vector<GalleryPage> pages = galleryPages();
    // The temporary vector lives until its loop ends, so its pages can be moved out instead of
    // copied.
    for (GalleryPage& page : panefit::settingsGalleryPages())
        pages.push_back(std::move(page));
    for (GalleryPage& page : layoutsGalleryPages())
        pages.push_back(std::move(page));
    for (GalleryPage& page : panefit::tourGalleryPages())
        pages.push_back(std::move(page));
    for (GalleryPage& page : updateGalleryPages())
        pages.push_back(std::move(page));
    for (GalleryPage& page : panefit::statusMenuGalleryPages())
        pages.push_back(std::move(page));
    for (const GalleryPage& page : pages) {
        if (!only.match(page.name).hasMatch())
            continue;
        for (Scheme scheme : options.schemes) {
            const QString schemeName = scheme == Scheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
            // A new window and a new build for each scheme keep state from one picture out of the
            // next. The window owns the layout and, once added, the content, and destroys both at
            // the end of the round.
            QWidget window;
            applyScheme(&window, scheme);
            applyApplicationScheme(scheme); // tool tips, menus and anything outside the window
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            QWidget* content = page.build(desktop);
            layout->addWidget(content);
            window.setFixedWidth(page.width);
            // Wrapped text needs a height that depends on the width, so a layout that supports it
            // is asked for the height at the page's width; otherwise the size hint decides. The
            // minimum size hint is the lower bound in both cases.
            const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(page.width) : window.sizeHint().height();
            window.resize(page.width, std::max(height, window.minimumSizeHint().height()));
            window.show();
            // Focus takes effect only in the active window; without this the ".focus" pieces would
            // not be drawn focused.
            QApplication::setActiveWindow(&window);
            // Delivers the pending show and layout events first, because settle relies on final
            // geometry.
            QApplication::processEvents();
            if (page.settle)
                page.settle(content);
            // Takes the focus away from any piece that received it on showing or in settle, so the
            // base picture has none focused.
            window.setFocus();
            QApplication::processEvents();

            // The picture ends below the lowest piece, whatever the layout's estimate was.
            int bottom = 0;
            for (const QObject* child : content->children())
                if (auto* w = qobject_cast<const QWidget*>(child); w && w->isVisibleTo(&window))
                    bottom = std::max(bottom, w->mapTo(&window, QPoint(0, w->height())).y());
            // This only ever shrinks the window. If the lowest piece ends at 400 in a window 520
            // high, the height becomes 424; if it ends at 500, 524 < 520 is false and the height
            // stays. A page without visible pieces keeps its height too.
            if (bottom > 0 && bottom + 24 < window.height())
                window.setFixedHeight(bottom + 24);
            QApplication::processEvents();

            // The image has real pixels and the ratio lets painting stay in logical ones: a 760 by
            // 424 window at scale 2 gives 1520 by 848.
            QImage image(window.size() * options.scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(options.scale);
            // A new QImage holds uninitialised memory, so it is filled before anything is drawn.
            image.fill(Board::Palette::of(scheme).ground);
            {
                // The inner block ends the painter before the image is saved.
                QPainter painter(&image);
                window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
                for (QWidget* w : window.findChildren<QWidget*>()) {
                    if (!w->objectName().endsWith(QStringLiteral(".focus")))
                        continue;
                    // Each widget takes the focus from the one before, but that one is already
                    // painted into the image, so a single picture can show several focused pieces.
                    // The tab reason makes it count as keyboard focus.
                    w->setFocus(Qt::TabFocusReason);
                    QApplication::processEvents();
                    renderAt(painter, w, &window);
                }
            }
            const QString file = QStringLiteral("%1-%2%3@%4x.png")
                                     .arg(page.name, schemeName, options.reverse ? QStringLiteral("-rtl") : QString())
                                     .arg(options.scale);
            // The format follows from the file name's ending. A failed write ends the run at once:
            // earlier pictures stay, but no index is printed.
            if (!image.save(QDir(options.out).filePath(file))) {
                std::fprintf(stderr, "panefit-gallery: cannot write %s\n", qPrintable(file));
                return 1;
            }
            ++rendered;
            if (options.dump)
                index.push_back({{"file", file.toStdString()},
                                 {"page", page.name.toStdString()},
                                 {"scheme", schemeName.toStdString()},
                                 {"scale", options.scale},
                                 {"pixels", {image.width(), image.height()}},
                                 {"tree", tree(&window, &window)}});
            window.hide();
        }
    }
    // The list of schemes is never empty, so zero pictures means that no page name matched.
    if (rendered == 0) {
        std::fprintf(stderr, "panefit-gallery: no page matches %s\n", qPrintable(options.only));
        return 1;
    }
    // Checked after the loop so that the pictures exist for inspection; the index is not printed
    // in this case.
    if (!fontWarnings.empty()) {
        std::fprintf(stderr, "panefit-gallery: %zu warnings about fonts, the first: %s\n", fontWarnings.size(),
                     fontWarnings.front().c_str());
        return 1;
    }
    // The replace handler substitutes invalid UTF-8 in a text, where the default would throw and
    // lose the whole index.
    if (options.dump)
        std::cout << index.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return 0;
}
