# The project model and the project source file, without widgets.
parlan_test(parlan6qpm_project_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_model_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/project_file_test.cpp
    LIBS parlan6qpm_project parlan_text)
