# Word lookup, rule interpreter and form cells over fuzzed language definitions.
parlan_fuzz(fuzz_conjugate
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_conjugate.cpp
    LIBS lexmon_xml_interpreter)
