#pragma once

// The gallery's pages of the Layouts pane: the empty state, the list with selected, edited and
// disconnected rows beside the editor (edited and not), and the report of an apply with every
// status. Each page runs the real pane over its own model on a simulated desk in virtual time,
// with its files in a temporary folder.

#include "ui/gallery/gallery_pages.h"

#include <vector>

namespace panefit::ui {

std::vector<GalleryPage> layoutsGalleryPages();

} // namespace panefit::ui
