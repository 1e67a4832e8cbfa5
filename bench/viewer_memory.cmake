if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The desktop program's memory over hundreds of conjugations shown in the web view.
add_executable(bench_viewer_memory ${CMAKE_CURRENT_LIST_DIR}/bench_viewer_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_support.cpp)
parlan_target_defaults(bench_viewer_memory)
target_link_libraries(bench_viewer_memory PRIVATE freeparlan_app parlan_bench_program_support Qt6::Test benchmark::benchmark)
target_compile_definitions(bench_viewer_memory PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_viewer_memory freeparlan lexmon5xml lexmon5qpm parlanreg)
