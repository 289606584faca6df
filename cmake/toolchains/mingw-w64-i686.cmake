# The 32-bit Windows console program, for Windows XP SP3 and later.
set(picindex_mingw_arch i686)
set(picindex_windows_floor 0x0501)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

find_program(PICINDEX_WINE NAMES wine)
if(PICINDEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PICINDEX_WINE})
endif()
