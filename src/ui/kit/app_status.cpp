#include "ui/kit/app_status.h"

#include "model/app_model.h"

namespace panefit::ui {

std::string statusLine(const AppModel& model)
{
    if (!model.accessibilityTrusted())
        return "Waiting on control of other windows";
    if (!model.competitors().empty())
        return std::string(model.competitors().front().first.name) + " is also running";
    if (!model.unregistered().empty())
        return "A shortcut is not working";
    return "Ready";
}

bool isReady(const AppModel& model)
{
    return model.accessibilityTrusted() && model.competitors().empty() && model.notices().empty() &&
           model.unregistered().empty();
}

} // namespace panefit::ui
