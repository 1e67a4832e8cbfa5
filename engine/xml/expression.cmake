# Expression evaluator: the parser and value nodes that rule-function arguments go through.
add_library(lexmon_xml_expr STATIC
    ${CMAKE_CURRENT_LIST_DIR}/parlan_expression.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_expression_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_expression_values.cpp)
parlan_target_defaults(lexmon_xml_expr)
target_include_directories(lexmon_xml_expr PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_xml_expr PUBLIC parlan_strings parlan_text)
