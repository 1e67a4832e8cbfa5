# The loader of XML language definitions: document, language information, pictures, parts of
# speech, dictionary and compiled rule steps.
add_library(lexmon_xml_loader STATIC
    ${CMAKE_CURRENT_LIST_DIR}/parlan_xmlverb.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_xmlverb_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_xmlverb_words.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parlan_xmlverb_steps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/step_index.cpp)
parlan_target_defaults(lexmon_xml_loader)
target_include_directories(lexmon_xml_loader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lexmon_xml_loader
    PUBLIC parlan_xml parlan_imaging lexmon_xml_rules parlan_strings parlan_text)
