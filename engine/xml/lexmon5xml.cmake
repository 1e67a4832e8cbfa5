lexmon_engine(xml "" ${CMAKE_CURRENT_LIST_DIR}/Conjugator.cpp)
target_link_libraries(lexmon_model_xml PUBLIC lexmon_xml_interpreter PRIVATE parlan_files)
