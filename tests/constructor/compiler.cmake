# The QPM compiler: plain classes under GoogleTest, the compile window on real widgets.
parlan_test(test_constructor_compiler
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiler_source_lines_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/compiler_test.cpp
    LIBS parlan6qpm_compiler parlan_storage_test_support
    SLOW_TESTS SourceLines.ALineNoStreamCouldHoldStopsTheReading
        Compiler.ProjectsPastTheReadersLimitsStop)

parlan_test(test_constructor_compileform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_form_test.cpp
    LIBS parlan6qpm_compileform parlan6qpm_test_main Qt6::Test)

# The compiled file read by the QPM engine (registered in a scratch registry) and by olefile.
parlan_test(test_constructor_compiler_engine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compiler_engine_test.cpp
    LIBS parlan6qpm_compiler parlan_engine_fixture parlan_storage_test_support)
target_compile_definitions(test_constructor_compiler_engine PRIVATE
    PARLAN_CONSTRUCTOR_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
