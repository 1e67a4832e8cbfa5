if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The constructor's project source file: writing and reading a large project.
parlan_bench(bench_project_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_project_file.cpp ${CMAKE_CURRENT_LIST_DIR}/generated_project.h
    LIBS parlan6qpm_project parlan_text)

# The constructor's main window: opening a large project up to the shown project, in a fresh
# program and replacing a project of the same size.
add_executable(bench_constructor_window ${CMAKE_CURRENT_LIST_DIR}/bench_constructor_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/generated_project.h)
parlan_target_defaults(bench_constructor_window)
target_link_libraries(bench_constructor_window PRIVATE parlan6qpm_app parlan_bench_program_support
    Qt6::Test benchmark::benchmark)
