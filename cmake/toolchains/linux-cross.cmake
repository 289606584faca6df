# Cross-compiling for Linux on another processor with Debian's cross
# compilers, linked statically so that no library of the target is needed,
# and run through CMAKE_CROSSCOMPILING_EMULATOR: qemu-user for another
# architecture, or straight on this kernel for i386. The toolchain file of
# each processor sets picindex_cross_triple, picindex_cross_processor and
# picindex_cross_runner, and includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${picindex_cross_processor})

set(CMAKE_C_COMPILER ${picindex_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${picindex_cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${picindex_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PICINDEX_CROSS_RUNNER NAMES ${picindex_cross_runner})
if(PICINDEX_CROSS_RUNNER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PICINDEX_CROSS_RUNNER} ${picindex_cross_runner_args})
endif()
