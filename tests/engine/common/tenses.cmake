# A tense collection's refusals, answered without an exception, against the enumerator's path.
parlan_test(test_engine_common_tenses_item
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tenses_item_test.cpp
    LIBS lexmon_model_xml)
