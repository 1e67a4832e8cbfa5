parlan_test(test_platform_xml_dom
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dom_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dom_budget_test.cpp
    LIBS parlan_xml parlan_text)
