# The compile window the main window fills and shows.
qt_add_library(parlan6qpm_compileform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/compiler/CompileForm.h
    ${CMAKE_CURRENT_LIST_DIR}/compiler/CompileForm.cpp)
set_target_properties(parlan6qpm_compileform PROPERTIES AUTOMOC ON)
parlan_target_defaults(parlan6qpm_compileform)
target_include_directories(parlan6qpm_compileform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_compileform PUBLIC Qt6::Widgets parlan6qpm_compiler PRIVATE parlan_gui)
