# The 64-bit Windows program, for Windows XP x64 and Server 2003 SP2 and later.
set(picindex_mingw_arch x86_64)
set(picindex_windows_floor 0x0502)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

find_program(PICINDEX_WINE NAMES wine)
if(PICINDEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PICINDEX_WINE})
endif()
