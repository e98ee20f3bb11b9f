# The KWin backend's hot keys and keyboard map.
add_executable(kwin_keys_tests
  ${CMAKE_CURRENT_LIST_DIR}/fake_shortcut_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kwin_hot_keys_service_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kwin_keys_test.cpp
)
target_include_directories(kwin_keys_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kwin_keys_tests PRIVATE panefit_kwin panefit_test_support GTest::gtest_main)
gtest_discover_tests(kwin_keys_tests DISCOVERY_TIMEOUT 60)

# End to end on a private KWin session, where its helper is built (tests/kwin/CMakeLists.txt).
if(TARGET panefit_kwin_test_support)
  add_executable(kwin_hot_keys_tests ${CMAKE_CURRENT_LIST_DIR}/kwin_hot_keys_test.cpp)
  target_link_libraries(kwin_hot_keys_tests PRIVATE panefit_kwin_test_support panefit_kwin panefit_linux
                        GTest::gtest_main)
  gtest_discover_tests(kwin_hot_keys_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 240 LABELS "kwin;e2e" PROCESSORS 2)
endif()
