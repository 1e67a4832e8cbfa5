parlan_fuzz(fuzz_qpm
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_qpm.cpp
    LIBS lexmon_qpm_reader)
