if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The constructor's project source file: writing and reading a large project.
parlan_bench(bench_project_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_project_file.cpp
    LIBS parlan6qpm_project parlan_text)
