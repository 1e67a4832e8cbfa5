# Word lookup, rule interpreter and form cells of the XML backend. The homograph dialog is a Qt
# widget in a library of its own (below), loaded only when a widget application is to show it,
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

# The homograph dialog library, beside the engine in the same folder, where the interpreter looks
# for it; every user of the interpreter gets it built.
add_library(lexmon5xml_dialog SHARED
    ${CMAKE_CURRENT_LIST_DIR}/MultipleVerb.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MultipleVerb.h)
parlan_target_defaults(lexmon5xml_dialog)
set_target_properties(lexmon5xml_dialog PROPERTIES
    PREFIX "" OUTPUT_NAME lexmon5xml_dialog AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(lexmon5xml_dialog PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon5xml_dialog PRIVATE Qt6::Widgets)
if(NOT PARLAN_FUZZ AND NOT PARLAN_SANITIZE)
    target_link_options(lexmon5xml_dialog PRIVATE -Wl,--no-undefined)
endif()
add_dependencies(lexmon_xml_interpreter lexmon5xml_dialog)
