# 32-bit Linux on x86 (i386), which this kernel runs itself: the programs
# run under setarch, so that they see an i686 machine.
set(picindex_cross_triple i686-linux-gnu)
set(picindex_cross_processor i686)
set(picindex_cross_runner setarch)
set(picindex_cross_runner_args i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
