# Objects of the object model after their root is gone, on the thread that made them and others.
parlan_test(test_engine_common_engine_link
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_link_test.cpp
    LIBS lexmon_model_xml)
