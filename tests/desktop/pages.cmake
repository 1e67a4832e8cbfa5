# The verb page writer: WideToHtml, the writer and its filling of user templates over object
# models of the test's own, one page written through the real XML engine, and the user's
# template list over scratch folders.
parlan_test(test_desktop_pages
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.h
        ${CMAKE_CURRENT_LIST_DIR}/stub_dispatch.cpp
        ${CMAKE_CURRENT_LIST_DIR}/wide_to_html_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/page_writer_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/page_writer_engine_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/word_model.h
        ${CMAKE_CURRENT_LIST_DIR}/template_fill_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/custom_templates_test.cpp
    LIBS freeparlan_test_main freeparlan_pages parlan_engine_fixture parlan_text parlan_files)
