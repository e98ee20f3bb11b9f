#pragma once

// The observable fields of the application model. Observers are told the field, never the
// value: they read the model, which is consistent by the time they are told.

#include <ostream>
#include <string_view>

namespace panefit {

enum class ModelField {
    settings,
    notices,
    loginItemNote,
    forcedAppearance,
    unregistered,
    layouts,
    accessibilityTrusted,
    activity,
    competitors,
    savedFlash,
    recording,
    recordingLayout,
    pendingPane,
    pendingLayout,
    pendingRename,
    pendingPaneIndex,
    pendingAppPicker,
    lastApply,
    automaticUpdateChecks,
    updateStatus,
    pendingSteal,
    savedVersions,
    undoTitle,
    redoTitle,
    applying,
};

// The field's name as the model spells it ("pendingPane").
std::string_view fieldName(ModelField field);

std::ostream& operator<<(std::ostream& os, ModelField field);

} // namespace panefit
