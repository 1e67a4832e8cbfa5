parlan_test(test_engine_xml_transducer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transducer_test.cpp
    LIBS lexmon_xml_rules)
