# The KWin backend's model, displays, window list and applications, without a compositor: the
# agent's events are fed in as JSON text.
add_executable(kwin_model_tests
  ${CMAKE_CURRENT_LIST_DIR}/agent_model_test.cpp
)
if(TARGET panefit_kwin)
  target_sources(kwin_model_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/kwin_services_test.cpp)
  target_link_libraries(kwin_model_tests PRIVATE panefit_kwin)
else()
  # Until the backend's library is built, the model is compiled in directly, and the services are
  # only compiled.
  target_sources(kwin_model_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/kwin/agent_model.cpp)
  target_link_libraries(kwin_model_tests PRIVATE panefit_platform panefit_engine nlohmann_json::nlohmann_json)
  add_library(kwin_services_compiled OBJECT
    ${PROJECT_SOURCE_DIR}/src/platform/kwin/kwin_services.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/kwin/kwin_workspace.cpp
  )
  target_link_libraries(kwin_services_compiled PRIVATE panefit_linux panefit_engine nlohmann_json::nlohmann_json)
endif()
target_link_libraries(kwin_model_tests PRIVATE panefit_test_support GTest::gtest_main)
gtest_discover_tests(kwin_model_tests DISCOVERY_TIMEOUT 60)
