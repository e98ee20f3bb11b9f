# The private KWin Wayland session for tests and benchmarks (which build without the tests too):
# the session helper panefit_kwin_test_support and its fake-input client. Where wayland-client,
# wayland-scanner, libsystemd or plasma-wayland-protocols is missing it defines nothing: check
# `if(TARGET panefit_kwin_test_support)`.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PANEFIT_KWIN_TEST IMPORTED_TARGET GLOBAL wayland-client libsystemd xcb)
pkg_get_variable(PANEFIT_WAYLAND_SCANNER wayland-scanner wayland_scanner)
find_package(PlasmaWaylandProtocols QUIET)
if(NOT PANEFIT_KWIN_TEST_FOUND OR NOT PANEFIT_WAYLAND_SCANNER OR NOT PlasmaWaylandProtocols_FOUND)
  message(STATUS "KWin tests and benchmarks left out: wayland-client, wayland-scanner, libsystemd or "
                 "plasma-wayland-protocols is missing (scripts/deps.sh test installs them)")
  return()
endif()
enable_language(C)
include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e_support.cmake)

# The fake-input client: key presses through KWin's org_kde_kwin_fake_input.
set(fake_input_xml ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml)
set(fake_input_generated ${CMAKE_CURRENT_BINARY_DIR}/fake-input-client-protocol.h
                         ${CMAKE_CURRENT_BINARY_DIR}/fake-input-protocol.c)
add_custom_command(
  OUTPUT ${fake_input_generated}
  COMMAND ${PANEFIT_WAYLAND_SCANNER} client-header ${fake_input_xml} ${CMAKE_CURRENT_BINARY_DIR}/fake-input-client-protocol.h
  COMMAND ${PANEFIT_WAYLAND_SCANNER} private-code ${fake_input_xml} ${CMAKE_CURRENT_BINARY_DIR}/fake-input-protocol.c
  DEPENDS ${fake_input_xml}
  VERBATIM)
add_executable(kwin_fake_input ${CMAKE_CURRENT_LIST_DIR}/fake_input.c ${fake_input_generated})
target_include_directories(kwin_fake_input PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(kwin_fake_input PRIVATE PkgConfig::PANEFIT_KWIN_TEST)
# The project's warnings, less those that only C++ knows.
get_target_property(fake_input_options kwin_fake_input COMPILE_OPTIONS)
list(REMOVE_ITEM fake_input_options -Wnon-virtual-dtor -Woverloaded-virtual)
set_target_properties(kwin_fake_input PROPERTIES COMPILE_OPTIONS "${fake_input_options}")

# The screenshot tool: PNGs of the session through KWin's ScreenShot2 interface.
add_executable(kwin_screenshot ${CMAKE_CURRENT_LIST_DIR}/kwin_screenshot.cpp)
target_link_libraries(kwin_screenshot PRIVATE Qt6::Gui Qt6::DBus)

# The session helper.
add_library(panefit_kwin_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/kwin_session.cpp)
target_include_directories(panefit_kwin_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(panefit_kwin_test_support PUBLIC panefit_e2e_support PkgConfig::PANEFIT_KWIN_TEST nlohmann_json::nlohmann_json)
target_compile_definitions(panefit_kwin_test_support PRIVATE PANEFIT_KWIN_FAKE_INPUT="$<TARGET_FILE:kwin_fake_input>"
                           PANEFIT_KWIN_SCREENSHOT="$<TARGET_FILE:kwin_screenshot>")
add_dependencies(panefit_kwin_test_support kwin_fake_input kwin_screenshot)
