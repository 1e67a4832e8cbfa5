lexmon_engine(xml ${CMAKE_CURRENT_LIST_DIR} "" ${CMAKE_CURRENT_LIST_DIR}/Conjugator.cpp)
