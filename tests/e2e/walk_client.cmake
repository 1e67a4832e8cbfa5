# The walk client of the conjugation-walk benchmark (bench/walk.cmake), run as a process over the
# registered XML engine; it is built with the benchmarks.
if(PARLAN_BUILD_BENCH)
    parlan_test(test_e2e_walk_client
        SOURCES
            ${CMAKE_CURRENT_LIST_DIR}/walk_client_test.cpp
            ${PROJECT_SOURCE_DIR}/bench/french_like_definition.cpp
        LIBS parlan_engine_fixture parlan_files parlan_text)
    target_compile_definitions(test_e2e_walk_client PRIVATE
        PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_dependencies(test_e2e_walk_client walk_client)
endif()
