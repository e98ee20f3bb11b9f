// Links and command-line options until their own issue builds the parsers and the handler: each
// link is recorded, and applying the options only applies the appearance, as the real options
// always do last.

#include "app/app_delegate.h"

namespace panefit {

void AppDelegate::openLinks(const std::vector<std::string>& links)
{
    for (const std::string& link : links)
        record("link", link);
}

void AppDelegate::applyCommandLineOptions() { m_model->applyAppearance(); }

} // namespace panefit
