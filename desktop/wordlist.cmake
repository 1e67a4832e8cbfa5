# The word list of the conjugation view: its model, the comparison of the language and the
# incremental search. No widgets, so it is tested on its own.
qt_add_library(freeparlan_wordlist STATIC
    ${CMAKE_CURRENT_LIST_DIR}/views/WordList.h ${CMAKE_CURRENT_LIST_DIR}/views/WordList.cpp)
parlan_target_defaults(freeparlan_wordlist)
set_target_properties(freeparlan_wordlist PROPERTIES AUTOMOC ON)
target_include_directories(freeparlan_wordlist PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(freeparlan_wordlist PUBLIC Qt6::Core parlan_ole parlan_gui parlan_text)
target_link_libraries(freeparlan_app PUBLIC freeparlan_wordlist)
