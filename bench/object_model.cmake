parlan_bench(bench_object_model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_object_model.cpp ${CMAKE_CURRENT_LIST_DIR}/generated_definition.cpp
    LIBS lexmon_model_xml)
target_compile_definitions(bench_object_model PRIVATE PARLAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
