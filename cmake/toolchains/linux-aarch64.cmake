# Linux on aarch64 (aarch64), run under qemu-user.
set(picindex_cross_triple aarch64-linux-gnu)
set(picindex_cross_processor aarch64)
set(picindex_cross_runner qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
