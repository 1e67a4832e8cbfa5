parlan_test(expression_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/expression_test.cpp
    LIBS lexmon_xml_expr)
