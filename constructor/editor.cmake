# The page editors of the constructor's window, behind the one contract the window relies on:
# the WYSIWYG editor with its table dialog, and the markup editor that stands in for it where
# Qt WebEngine cannot run.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebChannel WebEngineWidgets)
qt_add_library(parlan6qpm_editor STATIC
    ${CMAKE_CURRENT_LIST_DIR}/project/html_constants.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PageEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PageEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/HTMLEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/HTMLEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/TableForm.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/TableForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/PlainPageEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PlainPageEditor.cpp)
set_target_properties(parlan6qpm_editor PROPERTIES AUTOMOC ON)
qt_add_resources(parlan6qpm_editor parlan6qpm_editor_scripts
    PREFIX /parlan/constructor
    BASE ${CMAKE_CURRENT_LIST_DIR}/editor
    FILES ${CMAKE_CURRENT_LIST_DIR}/editor/editor.js)
parlan_target_defaults(parlan6qpm_editor)
target_include_directories(parlan6qpm_editor PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_editor PUBLIC Qt6::Widgets Qt6::WebEngineWidgets
    PRIVATE Qt6::WebChannel parlan_gui parlan_strings)
