parlan_test(test_engine_xml_transliterator
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transliterator_test.cpp
    LIBS lexmon_xml_rules)
