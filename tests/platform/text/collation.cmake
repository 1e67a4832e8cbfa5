parlan_test(collation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/collation_test.cpp
    LIBS parlan_text)
