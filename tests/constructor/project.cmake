# The project model and the project source file, without widgets.
parlan_test(test_constructor_project
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_model_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/project_file_test.cpp
    LIBS parlan6qpm_project parlan_text
    SLOW_TESTS ProjectFile.LinesAcrossTheEndsOfThePiecesAFileIsReadIn)
