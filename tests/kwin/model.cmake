# The KWin backend's model, displays, window list and applications, without a compositor: the
# agent's events are fed in as JSON text. Also which earlier runs still go on, for their agents.
add_executable(kwin_model_tests
  ${CMAKE_CURRENT_LIST_DIR}/agent_leftovers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/agent_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kwin_services_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_layer_test.cpp
)
# The layering test reads the sources.
target_compile_definitions(kwin_model_tests PRIVATE PANEFIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(kwin_model_tests PRIVATE panefit_kwin panefit_test_support GTest::gtest_main)
gtest_discover_tests(kwin_model_tests DISCOVERY_TIMEOUT 60)
