# The XML snippet aid: the snippets themselves as plain text functions, and the window around them.
add_library(parlan6qpm_xmlsnippets STATIC
    ${CMAKE_CURRENT_LIST_DIR}/snippets/XmlSnippets.h
    ${CMAKE_CURRENT_LIST_DIR}/snippets/XmlSnippets.cpp)
parlan_target_defaults(parlan6qpm_xmlsnippets)
target_include_directories(parlan6qpm_xmlsnippets PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_xmlsnippets PUBLIC Qt6::Core)

qt_add_library(parlan6qpm_snippets STATIC
    ${CMAKE_CURRENT_LIST_DIR}/snippets/XmlForm.h
    ${CMAKE_CURRENT_LIST_DIR}/snippets/XmlForm.cpp)
set_target_properties(parlan6qpm_snippets PROPERTIES AUTOMOC ON)
parlan_target_defaults(parlan6qpm_snippets)
target_include_directories(parlan6qpm_snippets PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_snippets PUBLIC parlan6qpm_xmlsnippets Qt6::Widgets PRIVATE parlan_gui)
