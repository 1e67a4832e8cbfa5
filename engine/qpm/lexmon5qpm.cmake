lexmon_engine(qpm LEXMON_QPM ${CMAKE_CURRENT_LIST_DIR}/Conjugator.cpp)
target_link_libraries(lexmon_model_qpm PUBLIC lexmon_qpm_reader)
