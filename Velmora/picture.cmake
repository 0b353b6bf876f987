# The picture decoders (core/picture_decode.h): one file for every build,
# picture/picture_decode.cpp, over libpng, libjpeg-turbo and giflib (BMP
# files through the portable reader of the core).
#
# Natively the system's libraries (Debian: libpng-dev, libjpeg62-turbo-dev,
# libgif-dev).  The Windows builds link the same libraries statically,
# compiled from Debian's source packages of the versions installed here by
# cmake/build-codecs (once per version and compiler, kept outside the
# build tree), so that the DLL still needs no DLL of its own beside it.
add_library(velmora_picture STATIC picture/picture_decode.cpp)
target_link_libraries(velmora_picture PUBLIC velmora_core)
if(WIN32)
    set(arch ${CMAKE_SYSTEM_PROCESSOR})
    execute_process(COMMAND "${CMAKE_SOURCE_DIR}/cmake/build-codecs" ${arch}
                    OUTPUT_VARIABLE codecs_out RESULT_VARIABLE codecs_status)
    if(NOT codecs_status EQUAL 0)
        message(FATAL_ERROR "cmake/build-codecs ${arch} failed")
    endif()
    string(STRIP "${codecs_out}" codecs_out)
    string(REGEX REPLACE ".*\n" "" VELMORA_CODECS "${codecs_out}")
    message(STATUS "Picture codecs: ${VELMORA_CODECS}")
    foreach(lib png jpeg gif z)
        add_library(velmora_codec_${lib} STATIC IMPORTED)
        set_target_properties(velmora_codec_${lib} PROPERTIES
            IMPORTED_LOCATION "${VELMORA_CODECS}/lib/lib${lib}.a"
            INTERFACE_INCLUDE_DIRECTORIES "${VELMORA_CODECS}/include")
    endforeach()
    set_target_properties(velmora_codec_png PROPERTIES INTERFACE_LINK_LIBRARIES velmora_codec_z)
    target_link_libraries(velmora_picture PRIVATE velmora_codec_png velmora_codec_jpeg velmora_codec_gif)
else()
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(GIF REQUIRED)
    target_link_libraries(velmora_picture PRIVATE PNG::PNG JPEG::JPEG GIF::GIF)
    set_target_properties(velmora_picture PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
