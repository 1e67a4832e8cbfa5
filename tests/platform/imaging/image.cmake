# The tests make their fixtures with the encoders of the same libraries.
find_package(GIF REQUIRED)
find_package(JPEG REQUIRED)
parlan_test(test_platform_imaging
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_test.cpp
    LIBS parlan_imaging GIF::GIF JPEG::JPEG)
