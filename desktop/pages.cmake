# The verb page writer, the user's page templates and the language information page: text in,
# text out over late-bound engine reads and files, so they are tested without widgets and against
# object models of the tests' own.
add_library(freeparlan_pages STATIC
    ${CMAKE_CURRENT_LIST_DIR}/pages/WideToHtml.h ${CMAKE_CURRENT_LIST_DIR}/pages/WideToHtml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages/PageWriter.h ${CMAKE_CURRENT_LIST_DIR}/pages/PageWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages/CustomTemplates.h
    ${CMAKE_CURRENT_LIST_DIR}/pages/CustomTemplates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages/InfoPage.h ${CMAKE_CURRENT_LIST_DIR}/pages/InfoPage.cpp)
parlan_target_defaults(freeparlan_pages)
target_include_directories(freeparlan_pages PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(freeparlan_pages PUBLIC Qt6::Core parlan_gui freeparlan_core PRIVATE parlan_files
    parlan_text)
target_link_libraries(freeparlan_app PUBLIC freeparlan_pages)
