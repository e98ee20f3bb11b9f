#pragma once

// Who this program is: its application id (equal to its desktop-file id) and version, fixed when
// it is built.

#include <string_view>

namespace panefit::identity {

#ifdef PANEFIT_DEVELOPMENT_BUILD
inline constexpr std::string_view applicationID = "com.marrowkit.panefit.dev";
#else
inline constexpr std::string_view applicationID = "com.marrowkit.panefit";
#endif
inline constexpr std::string_view version = PANEFIT_VERSION;
inline constexpr std::string_view buildNumber = PANEFIT_BUILD_NUMBER;

// The identity earlier builds stored their preferences under.
inline constexpr std::string_view olderIdentity = "com.marrowkit.panes";

} // namespace panefit::identity
