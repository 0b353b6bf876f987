# Picture files for the picture pipeline of the core (core/picture*.h): the
# platform's decoders, each a static library of its own.
if(WIN32)
    # The Windows Imaging Component (BMP files through the portable reader).
    add_library(velmora_picture_wic STATIC win/picture_decode_wic.cpp)
    target_compile_definitions(velmora_picture_wic PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(velmora_picture_wic PUBLIC velmora_core windowscodecs ole32 uuid)
else()
    # libpng, libjpeg-turbo and giflib (Debian: libpng-dev,
    # libjpeg62-turbo-dev, libgif-dev).
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(GIF REQUIRED)
    add_library(velmora_picture_posix STATIC posix/picture_decode.cpp)
    target_link_libraries(velmora_picture_posix PUBLIC velmora_core PRIVATE PNG::PNG JPEG::JPEG GIF::GIF)
endif()
