# The constructor's main window on real widgets.
parlan_test(test_constructor_mainform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainform_test.cpp
        ${PROJECT_SOURCE_DIR}/tests/desktop/url_opener.h
    LIBS parlan6qpm_app parlan6qpm_test_main Qt6::Test
    SLOW_TESTS ConstructorMainFormTest.WhatWasTyped*
        ConstructorMainFormTest.ATypedPageIsSavedReopenedAndCompiled
        ConstructorMainFormTest.LeavingAModifiedProjectAsksToSaveIt
        ConstructorMainFormTest.SaveAsksForANameOnlyForAnUntitledProject
        ConstructorMainFormTest.SavedProjectReadsBackIntoAFreshWindow
        ConstructorMainFormTest.CancelInTheCompileWindowEndsTheBatch)
set_target_properties(test_constructor_mainform PROPERTIES AUTOMOC ON)
