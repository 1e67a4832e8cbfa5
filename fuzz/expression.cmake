# Expression evaluator: rule-function arguments come from language files.
parlan_fuzz(fuzz_expression
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_expression.cpp
    LIBS lexmon_xml_expr)
