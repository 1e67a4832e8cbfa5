if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The desktop program: cold start to the shown window, opening a sample and a long definition.
add_executable(bench_desktop ${CMAKE_CURRENT_LIST_DIR}/bench_desktop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_support.cpp ${CMAKE_CURRENT_LIST_DIR}/generated_definition.cpp)
parlan_target_defaults(bench_desktop)
target_link_libraries(bench_desktop PRIVATE freeparlan_app parlan_bench_program_support Qt6::Test benchmark::benchmark)
target_compile_definitions(bench_desktop PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_desktop freeparlan lexmon5xml lexmon5qpm parlanreg)
