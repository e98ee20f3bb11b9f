# The KWin backend's hot keys (through the compositor's shortcut service) and keyboard map, until
# they join the backend's library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PANEFIT_KEYS_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(PANEFIT_XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)

add_library(panefit_kwin_keys STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qt_key_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kwin_hot_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kwin_keyboard_map.cpp
)
target_link_libraries(panefit_kwin_keys PUBLIC panefit_platform PkgConfig::PANEFIT_KEYS_SYSTEMD
                      PkgConfig::PANEFIT_XKBCOMMON)
