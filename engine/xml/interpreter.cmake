# Word lookup, rule interpreter and form cells of the XML backend, with the homograph dialog.
# The dialog is a Qt widget; it only ever opens inside a Qt widget application, so the library
# works the same in processes without any user interface.
add_library(lexmon_xml_interpreter STATIC
    ${CMAKE_CURRENT_LIST_DIR}/parlan_lookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_unicode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MultipleVerb.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MultipleVerb.h)
set_target_properties(lexmon_xml_interpreter PROPERTIES AUTOMOC ON)
parlan_target_defaults(lexmon_xml_interpreter)
target_include_directories(lexmon_xml_interpreter PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_xml_interpreter
    PUBLIC lexmon_xml_loader lexmon_xml_rules lexmon_xml_expr parlan_strings parlan_text
    PRIVATE Qt6::Widgets)
