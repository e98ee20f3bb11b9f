#pragma once

// The pages of the gallery: every kit piece in every state its design names, one page per piece,
// built for one scheme at a time. Object names follow the kit's rule with the view "gallery".

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace panefit::ui {

class DesktopServices;

struct GalleryPage {
    QString name;
    // Builds the page's content; the gallery gives it a ground and renders it.
    std::function<QWidget*(DesktopServices& desktop)> build;
    int width = 760;
    // Called once the page is shown and laid out: scroll positions and the like. Widgets whose
    // object name ends in ".focus" are drawn again with keyboard focus, one at a time.
    std::function<void(QWidget* page)> settle = {};
};

std::vector<GalleryPage> galleryPages();

} // namespace panefit::ui
