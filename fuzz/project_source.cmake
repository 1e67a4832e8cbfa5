parlan_fuzz(fuzz_project_source
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_project_source.cpp
    LIBS parlan6qpm_project parlan6qpm_compiler)
