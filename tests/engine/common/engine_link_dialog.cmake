# A root released while a call on one of its objects shows the homograph choice.
parlan_test(test_engine_common_engine_link_dialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_link_dialog_test.cpp
    LIBS lexmon_model_xml Qt6::Widgets)
# The automation headers name a member "slots", which Qt's keywords would take.
target_compile_definitions(test_engine_common_engine_link_dialog PRIVATE QT_NO_KEYWORDS)
