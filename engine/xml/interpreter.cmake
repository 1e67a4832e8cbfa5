# Word lookup, rule interpreter and form cells of the XML backend. The homograph dialog is a Qt
# widget in a library of its own (dialog/), loaded only when a widget application is to show it,
# so the interpreter, and the engine built on it, load no Qt at all.
add_library(lexmon_xml_interpreter STATIC
    ${CMAKE_CURRENT_LIST_DIR}/parlan_lookup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_unicode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/homograph_choice.cpp)
parlan_target_defaults(lexmon_xml_interpreter)
target_include_directories(lexmon_xml_interpreter PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_xml_interpreter
    PUBLIC lexmon_xml_loader lexmon_xml_rules lexmon_xml_expr parlan_strings parlan_text
    PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(lexmon_xml_interpreter lexmon5xml_dialog)
