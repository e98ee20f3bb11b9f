#pragma once

// The welcome tour's pages of the gallery: every page in each of its states (the permission
// missing and granted; one, two and no other window managers; shortcuts with and without
// cycling and gaps; the layouts page with and without a Snap Back shortcut and the tray icon),
// each over a model of its own on the simulated desktop and virtual time.

#include "ui/gallery/gallery_pages.h"

#include <vector>

namespace panefit {

std::vector<ui::GalleryPage> tourGalleryPages();

} // namespace panefit
