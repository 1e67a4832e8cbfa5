# The object model compiles once per build; each build's tables are checked against its vtables.
foreach(build xml qpm)
    parlan_test(test_engine_common_typelib_${build}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/typelib_test.cpp ${CMAKE_CURRENT_LIST_DIR}/base_test.cpp
        LIBS lexmon_model_${build})
endforeach()
