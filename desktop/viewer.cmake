# The page viewer. Its link protocol is a library of plain functions so that every rule of it is
# tested without a widget; the frame itself is compiled into freeparlan_app.
qt_add_library(freeparlan_links STATIC views/LinkProtocol.h views/LinkProtocol.cpp)
parlan_target_defaults(freeparlan_links)
target_include_directories(freeparlan_links PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(freeparlan_links PUBLIC Qt6::Core PRIVATE parlan_strings)

target_link_libraries(freeparlan_app PUBLIC freeparlan_links Qt6::PrintSupport PRIVATE parlan_files)
# Whatever links the frame registers its URL schemes before its application exists; the shared
# test main reads this to do so for the test programs that show pages.
target_compile_definitions(freeparlan_app INTERFACE PARLAN_PAGE_SCHEMES)
