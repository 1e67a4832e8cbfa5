# The QPM reader Tqpm and the QPM writer; the engine links the reader, the constructor both.
find_package(ZLIB REQUIRED)
add_library(lexmon_qpm_reader STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qpm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qpm_writer.cpp)
parlan_target_defaults(lexmon_qpm_reader)
target_include_directories(lexmon_qpm_reader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_qpm_reader PUBLIC parlan_storage parlan_text parlan_strings ZLIB::ZLIB
    PRIVATE parlan_files)
