parlan_test(samples_golden_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/samples_golden_test.cpp
    LIBS parlan_engine_fixture parlan_text)
target_compile_definitions(samples_golden_test PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
