parlan_test(test_e2e_xml_object_model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_object_model_test.cpp
    LIBS parlan_engine_fixture parlan_text)
