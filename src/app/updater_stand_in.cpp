// The updater glue until the update engine is joined to the shell: no updater runs, so the model
// learns nothing about automatic checks, and the quiet read and the pane remembered across an
// update relaunch have nothing to do.

#include "app/app_delegate.h"

namespace panefit {

void AppDelegate::startUpdater() { m_updaterRunning = false; }

void AppDelegate::readFeedQuietly() {}

} // namespace panefit
