#pragma once

// The tray menu's page of the gallery: the menu as the tray opens it, over a desk of its own.

#include "ui/gallery/gallery_pages.h"

#include <vector>

namespace panefit {

std::vector<ui::GalleryPage> statusMenuGalleryPages();

} // namespace panefit
