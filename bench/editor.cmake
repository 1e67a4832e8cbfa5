if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The constructor's WYSIWYG page editor: loading a page until it is ready, and a keystroke until
# the editor's copy of the markup holds it.
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
parlan_target_defaults(bench_editor)
target_link_libraries(bench_editor PRIVATE parlan6qpm_editor parlan_gui Qt6::Test
    Qt6::WebEngineWidgets benchmark::benchmark)
