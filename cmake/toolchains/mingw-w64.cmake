# Cross-compiling for Windows with Debian's MinGW-w64 compilers. The toolchain
# file of each processor sets picindex_mingw_arch and picindex_windows_floor,
# the oldest Windows the program starts on, as _WIN32_WINNT spells it, and
# includes this one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${picindex_mingw_arch})

# The win32 thread model: the POSIX one links in winpthreads, which imports
# functions that the oldest Windows we run on does not have (GetTickCount64).
# picindex has one thread.
set(CMAKE_C_COMPILER ${picindex_mingw_arch}-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER ${picindex_mingw_arch}-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER ${picindex_mingw_arch}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${picindex_mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program's own sources are compiled for the oldest Windows alone
# (_WIN32_WINNT, set in CMakeLists.txt from picindex_windows_floor), so that
# any newer function is a compile error. The headers name the version the
# program asks for (the operating system and subsystem versions of its PE
# header) the same way.
math(EXPR picindex_windows_major "${picindex_windows_floor} >> 8")
math(EXPR picindex_windows_minor "${picindex_windows_floor} & 0xFF")

# The C and C++ runtimes go into the program: it needs no DLL but the system's.
# No link time in the header: two builds of one commit, the tested one and
# the one in the zip, give the same program.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp -Wl,--major-os-version,${picindex_windows_major},--minor-os-version,${picindex_windows_minor},--major-subsystem-version,${picindex_windows_major},--minor-subsystem-version,${picindex_windows_minor}")
