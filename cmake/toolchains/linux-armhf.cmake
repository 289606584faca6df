# Linux on arm (armhf, 32-bit), run under qemu-user.
set(picindex_cross_triple arm-linux-gnueabihf)
set(picindex_cross_processor arm)
set(picindex_cross_runner qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
