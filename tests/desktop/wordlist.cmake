# The word list: its model over a test source and the real XML engine, the language's
# comparison, and the incremental search cross-checked with the plain walk of the list.
parlan_test(test_desktop_wordlist
    SOURCES
        wordlist_reference.h
        wordlist_reference.cpp
        wordlist_test.cpp
    LIBS freeparlan_test_main freeparlan_wordlist parlan_engine_fixture parlan_gui Qt6::Widgets
        Qt6::Test)
target_include_directories(test_desktop_wordlist PRIVATE ${PROJECT_SOURCE_DIR})
