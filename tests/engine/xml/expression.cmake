parlan_test(test_engine_xml_expression
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/expression_test.cpp
    LIBS lexmon_xml_expr)
