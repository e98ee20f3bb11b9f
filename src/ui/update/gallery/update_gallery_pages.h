#pragma once

// The update window's pages of the gallery: the sheet at every stage, with and without release
// notes, over a session of its own.

#include "ui/gallery/gallery_pages.h"

#include <vector>

namespace panefit::ui {

std::vector<GalleryPage> updateGalleryPages();

} // namespace panefit::ui
