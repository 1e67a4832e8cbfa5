# The page editors of the constructor's window, behind the one contract the window relies on.
qt_add_library(parlan6qpm_editor STATIC
    ${CMAKE_CURRENT_LIST_DIR}/project/html_constants.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PageEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PageEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/PlainPageEditor.h
    ${CMAKE_CURRENT_LIST_DIR}/editor/PlainPageEditor.cpp)
set_target_properties(parlan6qpm_editor PROPERTIES AUTOMOC ON)
parlan_target_defaults(parlan6qpm_editor)
target_include_directories(parlan6qpm_editor PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_editor PUBLIC Qt6::Widgets)
