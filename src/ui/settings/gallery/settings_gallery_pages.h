#pragma once

// The settings window's pages of the gallery: the window on the Shortcuts pane (a custom map with
// one row recording and refused rows, the SizeUp and Rectangle presets), the steal prompt and the
// page guide, each over a model of its own in a temporary data folder on virtual time.

#include "ui/gallery/gallery_pages.h"

#include <vector>

namespace panefit {

std::vector<ui::GalleryPage> settingsGalleryPages();

} // namespace panefit
