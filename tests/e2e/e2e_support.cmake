# The private X session helpers and the test client, shared by the end-to-end tests and the
# latency benchmark (which builds without the tests too).
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PANEFIT_E2E_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb xcb-keysyms xcb-xtest)

# A tiny X client with the geometry, class, hints and state the tests ask for.
add_executable(e2e_test_client ${CMAKE_CURRENT_LIST_DIR}/test_client.cpp)
target_link_libraries(e2e_test_client PRIVATE PkgConfig::PANEFIT_E2E_XCB)

add_library(panefit_e2e_support STATIC ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/session_environment.cpp)
target_include_directories(panefit_e2e_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(panefit_e2e_support PUBLIC PkgConfig::PANEFIT_E2E_XCB)
