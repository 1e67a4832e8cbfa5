if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The desktop program's print preview of a verb page: time and memory to the shown pages.
add_executable(bench_print_preview ${CMAKE_CURRENT_LIST_DIR}/bench_print_preview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_support.cpp)
parlan_target_defaults(bench_print_preview)
target_link_libraries(bench_print_preview PRIVATE freeparlan_app parlan_bench_program_support Qt6::Test Qt6::PrintSupport
    benchmark::benchmark)
target_compile_definitions(bench_print_preview PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_print_preview freeparlan lexmon5xml lexmon5qpm parlanreg)
