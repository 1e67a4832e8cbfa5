parlan_test(test_engine_xml_loader
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/loader_file_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/loader_words_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/loader_steps_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/loader_reference.cpp
    LIBS lexmon_xml_loader parlan_imaging parlan_xml parlan_text)
