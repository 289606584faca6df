# Linux on s390x (s390x, big-endian), run under qemu-user.
set(picindex_cross_triple s390x-linux-gnu)
set(picindex_cross_processor s390x)
set(picindex_cross_runner qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
