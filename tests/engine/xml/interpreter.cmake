# Word lookup, rule interpreter and form cells, with the plain interpreter as a reference; and
# the homograph dialog, shown for real on Qt's offscreen platform.
parlan_test(test_engine_xml_interpreter
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/interpreter_lookup_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/interpreter_rules_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/interpreter_cells_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/interpreter_conjugation_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/interpreter_reference.cpp
    LIBS lexmon_xml_interpreter ${CMAKE_DL_LIBS}
    SLOW_TESTS InterpreterFindVerb.ChecksAgreeWithTryingEveryRule)
target_compile_definitions(test_engine_xml_interpreter
    PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

parlan_test(test_engine_xml_interpreter_dialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/interpreter_dialog_test.cpp
    LIBS lexmon_xml_interpreter Qt6::Widgets Qt6::Test ${CMAKE_DL_LIBS})
target_compile_definitions(test_engine_xml_interpreter_dialog
    PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
