# The QPM compiler: plain classes that read a project source file and write the QPM file.
find_package(ZLIB REQUIRED)
add_library(parlan6qpm_compiler STATIC
    ${CMAKE_CURRENT_LIST_DIR}/compiler/SourceLines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compiler/QpmCompiler.cpp)
parlan_target_defaults(parlan6qpm_compiler)
target_include_directories(parlan6qpm_compiler PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_compiler PUBLIC lexmon_qpm_reader parlan_storage parlan_files parlan_text
    parlan_strings ZLIB::ZLIB)
