#pragma once

// What a person sees of an update run, as the engine reports it: the engine calls these in the
// order of a check, a download and an installation, and waits for the replies it hands over.
// The update window implements it; background checks reach it only when they find something or
// fail. Main thread only. Every reply, cancellation and acknowledgement may be called at most
// once, at any later time; calling one after the run has ended does nothing.

#include "core/release_notes.h"
#include "updater/appcast.h"
#include "updater/update_error.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace panefit {

enum class UpdateChoice { install = 1, dismiss = 2 };

struct UserUpdateState {
    bool userInitiated = false; // the person started this check
    int stage = 0;              // 0 while the update is not downloaded yet
};

class UserDriver {
public:
    virtual ~UserDriver() = default;

    // Whether to check automatically, asked once when nothing is stored yet.
    virtual void showUpdatePermissionRequest(std::function<void(bool automaticChecks)> reply) = 0;
    virtual void showUserInitiatedUpdateCheck(std::function<void()> cancellation) = 0;
    virtual void showUpdateFound(const AppcastItem& item, UserUpdateState state,
                                 std::function<void(UpdateChoice)> reply) = 0;
    // The offered version's notes, read off the main thread; none when the page gave nothing.
    virtual void showUpdateReleaseNotes(std::vector<ReleaseNotes::Section> sections) = 0;
    virtual void showUpdateReleaseNotesFailedToDownload(const UpdateError& error) = 0;
    virtual void showUpdateNotFound(const UpdateError& error, std::function<void()> acknowledgement) = 0;
    virtual void showUpdaterError(const UpdateError& error, std::function<void()> acknowledgement) = 0;
    virtual void showDownloadInitiated(std::function<void()> cancellation) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) = 0;
    virtual void showDownloadDidReceiveData(std::uint64_t length) = 0;
    // From here on the run can still be cancelled through the download's cancellation.
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double fraction) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) = 0;
    virtual void showInstallingUpdate(bool applicationTerminated) = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, std::function<void()> acknowledgement) = 0;
    // The person asked again while a run is under way: bring its window forward.
    virtual void showUpdateInFocus() = 0;
    virtual void dismissUpdateInstallation() = 0;
};

} // namespace panefit
