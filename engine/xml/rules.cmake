# Pattern transducer and transliterator: the rule machinery of the XML backend.
add_library(lexmon_xml_rules STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Parlan_transducer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_transliterator.cpp)
parlan_target_defaults(lexmon_xml_rules)
target_include_directories(lexmon_xml_rules PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_xml_rules PUBLIC parlan_strings parlan_text)
