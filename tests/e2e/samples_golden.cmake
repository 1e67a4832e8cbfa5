parlan_test(test_e2e_samples_golden
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/samples_golden_test.cpp
    LIBS parlan_engine_fixture parlan_text)
target_compile_definitions(test_e2e_samples_golden PRIVATE
    PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
