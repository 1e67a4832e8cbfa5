parlan_test(test_engine_qpm_reader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qpm_reader_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/qpm_interop_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/qpm_budget_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/qpm_open_file_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/qpm_bombs.cpp
    LIBS lexmon_qpm_reader parlan_storage_test_support
    SLOW_TESTS TqpmOpenFile.ReadsFromSeveralThreadsAtOnce)
# The libgsf peer comes from the storage tests; without libgsf the interoperation test skips.
if(TARGET parlan_gsf_peer)
    target_compile_definitions(test_engine_qpm_reader PRIVATE
        PARLAN_GSF_PEER="$<TARGET_FILE:parlan_gsf_peer>")
    add_dependencies(test_engine_qpm_reader parlan_gsf_peer)
else()
    target_compile_definitions(test_engine_qpm_reader PRIVATE PARLAN_GSF_PEER="")
endif()
