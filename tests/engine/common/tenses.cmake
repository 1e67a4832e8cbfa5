# A tense collection's refusals, answered without an exception, against the enumerator's path.
parlan_test(tenses_item_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tenses_item_test.cpp
    LIBS lexmon_model_xml)
