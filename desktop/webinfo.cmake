# The web information box of the conjugation view and what it needs of the network: the
# endpoint's address, the reading of its answers and the connection state.
qt_add_library(freeparlan_webinfo STATIC
    ${CMAKE_CURRENT_LIST_DIR}/views/webutils.h ${CMAKE_CURRENT_LIST_DIR}/views/webutils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/views/WordInfoFrame.h ${CMAKE_CURRENT_LIST_DIR}/views/WordInfoFrame.cpp)
parlan_target_defaults(freeparlan_webinfo)
set_target_properties(freeparlan_webinfo PROPERTIES AUTOMOC ON)
target_include_directories(freeparlan_webinfo PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(freeparlan_webinfo PUBLIC Qt6::Widgets Qt6::Network freeparlan_core)
# Whatever links the box can point its lookups elsewhere; the shared test main reads this to keep
# every test's lookups on the machine.
target_compile_definitions(freeparlan_webinfo INTERFACE PARLAN_WEB_LOOKUPS)
target_link_libraries(freeparlan_app PUBLIC freeparlan_webinfo)
