parlan_test(transliterator_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transliterator_test.cpp
    LIBS lexmon_xml_rules)
