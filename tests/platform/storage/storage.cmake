find_package(ZLIB REQUIRED)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(GSF QUIET IMPORTED_TARGET libgsf-1)
endif()

# libgsf is the independent peer of the interoperation tests; without it they skip.
set(parlan_gsf_peer_path "")
if(GSF_FOUND AND NOT TARGET parlan_gsf_peer)
    add_executable(parlan_gsf_peer ${CMAKE_CURRENT_LIST_DIR}/gsf_peer.c)
    target_link_libraries(parlan_gsf_peer PRIVATE PkgConfig::GSF ZLIB::ZLIB)
endif()
if(TARGET parlan_gsf_peer)
    set(parlan_gsf_peer_path "$<TARGET_FILE:parlan_gsf_peer>")
endif()

add_library(parlan_storage_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/storage_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cfb_probe.cpp)
parlan_target_defaults(parlan_storage_test_support)
target_include_directories(parlan_storage_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(parlan_storage_test_support PUBLIC parlan_storage parlan_test_support ZLIB::ZLIB)

parlan_test(test_platform_storage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compound_file_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/interop_test.cpp
    LIBS parlan_storage parlan_storage_test_support)
target_compile_definitions(test_platform_storage PRIVATE
    PARLAN_STORAGE_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
    PARLAN_GSF_PEER="${parlan_gsf_peer_path}")
if(TARGET parlan_gsf_peer)
    add_dependencies(test_platform_storage parlan_gsf_peer)
endif()

parlan_test(test_platform_storage_stream_writer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_writer_test.cpp
    LIBS parlan_storage parlan_storage_test_support)
target_compile_definitions(test_platform_storage_stream_writer PRIVATE
    PARLAN_STORAGE_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
    PARLAN_GSF_PEER="${parlan_gsf_peer_path}")
if(TARGET parlan_gsf_peer)
    add_dependencies(test_platform_storage_stream_writer parlan_gsf_peer)
endif()
