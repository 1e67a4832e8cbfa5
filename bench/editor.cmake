if(NOT PARLAN_BUILD_PROGRAMS)
    return()
endif()
# The constructor's WYSIWYG page editor: loading a page until it is ready, and a keystroke until
# the editor's copy of the markup holds it and the view has drawn it (the view draws through Qt
# Quick, whose frames the bench waits for).
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickWidgets)
add_executable(bench_editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
parlan_target_defaults(bench_editor)
target_link_libraries(bench_editor PRIVATE parlan6qpm_editor parlan_gui Qt6::Test
    Qt6::Quick Qt6::QuickWidgets Qt6::WebEngineWidgets benchmark::benchmark)
