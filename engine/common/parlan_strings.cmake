#String utilities shared by both engines and both programs.
add_library(parlan_strings STATIC ${CMAKE_CURRENT_LIST_DIR} /
            parlan_strings.cpp ${CMAKE_CURRENT_LIST_DIR} / Convert.cpp)
    parlan_target_defaults(parlan_strings)
        target_include_directories(parlan_strings PUBLIC ${PROJECT_SOURCE_DIR})
            target_link_libraries(parlan_strings PRIVATE parlan_text)
