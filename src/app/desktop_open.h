#pragma once

// Opening a web page in the user's browser. Panefit's own links never come here: they go to the
// link handler in process.

#include <string>

namespace panefit {

bool openExternalUrl(const std::string& url);

} // namespace panefit
