# The constructor's main window and the program parlan6qpm.
qt_add_library(parlan6qpm_app STATIC
    ${CMAKE_CURRENT_LIST_DIR}/app/Links.h
    ${CMAKE_CURRENT_LIST_DIR}/app/BusyProgress.h
    ${CMAKE_CURRENT_LIST_DIR}/app/BusyProgress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app/FrameStart.h
    ${CMAKE_CURRENT_LIST_DIR}/app/FrameStart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app/MainForm.h
    ${CMAKE_CURRENT_LIST_DIR}/app/MainForm.cpp)
set_target_properties(parlan6qpm_app PROPERTIES AUTOMOC ON)
parlan_target_defaults(parlan6qpm_app)
target_include_directories(parlan6qpm_app PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(parlan6qpm_app PUBLIC parlan6qpm_project parlan6qpm_editor
    parlan6qpm_compileform parlan6qpm_snippets parlan_gui parlan_files parlan_version Qt6::Widgets)
qt_add_resources(parlan6qpm_app parlan6qpm_app_resources
    PREFIX /constructor
    BASE ${CMAKE_CURRENT_LIST_DIR}
    FILES ${CMAKE_CURRENT_LIST_DIR}/app/start.png)

qt_add_executable(parlan6qpm ${CMAKE_CURRENT_LIST_DIR}/app/main.cpp)
parlan_target_defaults(parlan6qpm)
target_link_libraries(parlan6qpm PRIVATE parlan6qpm_app)

# The help guide lives beside the program, where the Help menu looks for it.
add_custom_command(TARGET parlan6qpm POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_LIST_DIR}/help
        $<TARGET_FILE_DIR:parlan6qpm>/parlan6qpm-help)
