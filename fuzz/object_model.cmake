# The whole object model over fuzzed language extensions, once per engine build.
foreach(build xml qpm)
    parlan_fuzz(fuzz_object_model_${build}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_object_model.cpp
        LIBS lexmon_model_${build})
endforeach()
