# An extension made with the constructor's editor and compiler, read in the desktop program.
parlan_test(test_desktop_constructed_extension
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/constructed_extension_test.cpp
    LIBS freeparlan_test_main freeparlan_app parlan_engine_fixture parlan6qpm_editor
        parlan6qpm_project parlan6qpm_compiler Qt6::Test
    SLOW_TESTS ConstructedExtensionTest.*)
add_dependencies(test_desktop_constructed_extension freeparlan)
