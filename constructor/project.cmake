# The constructor's project in memory and its source file: plain classes, no widgets.
add_library(parlan6qpm_project STATIC
    ${CMAKE_CURRENT_LIST_DIR}/project/html_constants.h
    ${CMAKE_CURRENT_LIST_DIR}/project/Project.h
    ${CMAKE_CURRENT_LIST_DIR}/project/Project.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project/ProjectFile.h
    ${CMAKE_CURRENT_LIST_DIR}/project/ProjectFile.cpp)
parlan_target_defaults(parlan6qpm_project)
target_include_directories(parlan6qpm_project PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_project PUBLIC lexmon_qpm_reader parlan_strings parlan_text
    PRIVATE parlan_files)
