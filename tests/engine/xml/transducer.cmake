parlan_test(transducer_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transducer_test.cpp
    LIBS lexmon_xml_rules)
