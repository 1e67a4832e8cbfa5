lexmon_engine(qpm ${CMAKE_CURRENT_LIST_DIR}/Conjugator.cpp)
target_link_libraries(lexmon_model_qpm PUBLIC lexmon_qpm_reader)
