parlan_test(xml_object_model_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_object_model_test.cpp
    LIBS parlan_engine_fixture parlan_text)
