cmake_minimum_required(VERSION 3.25)
# Checks that `program` is a Windows console program for `processor` that
# starts on the oldest Windows it is made for: its header asks for that
# version, and it imports only the functions of windows_floor_imports.txt
# (`imports`) that that Windows has. Run with cmake -P.
execute_process(COMMAND file -b ${program} OUTPUT_VARIABLE kind
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot run 'file' on ${program}")
endif()
# As file says it: "PE32 executable (console) Intel 80386" (file 5.44,
# Debian 12), or "PE32 executable for MS Windows 5.01 (console), Intel i386"
# (file 5.46, Debian 13).
if(processor STREQUAL "i686")
  set(expected "^PE32 executable (for MS Windows [0-9.]+ )?\\(console\\),? Intel (80386|i386)")
  set(floor 5.1)  # Windows XP
  set(programs "^(both|x86)$")
else()
  set(expected "^PE32\\+ executable (for MS Windows [0-9.]+ )?\\(console\\),? x86-64")
  set(floor 5.2)  # Windows XP x64, Server 2003
  set(programs "^(both|x64)$")
endif()
if(NOT kind MATCHES "${expected}")
  message(FATAL_ERROR "${program} is '${kind}', not a console program for ${processor}")
endif()

execute_process(COMMAND ${objdump} -p ${program} OUTPUT_VARIABLE headers
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the headers of ${program}")
endif()

# The version of Windows that the header asks for, as the system and as the
# console subsystem: a newer one and the system refuses to start it.
set(problems)
foreach(field IN ITEMS OSystem Subsystem)
  string(REGEX MATCH "Major${field}Version\t+([0-9]+)" _ "${headers}")
  set(major "${CMAKE_MATCH_1}")
  string(REGEX MATCH "Minor${field}Version\t+([0-9]+)" _ "${headers}")
  if(NOT "${major}.${CMAKE_MATCH_1}" STREQUAL floor)
    list(APPEND problems "asks for ${field} version ${major}.${CMAKE_MATCH_1}, not ${floor}")
  endif()
endforeach()

# The functions the oldest Windows has, as "dll!function".
file(STRINGS ${imports} rows REGEX "^[^#]")
set(allowed)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 0 dll)
  list(GET fields 1 function)
  list(GET fields 2 for)
  if(for MATCHES "${programs}")
    string(TOLOWER "${dll}" dll)
    list(APPEND allowed "${dll}!${function}")
  endif()
endforeach()

# Every import, under "DLL Name:" as objdump lists them: its address, hint
# and name ("\t00029164\t  143  CloseHandle", binutils 2.40, Debian 12), or
# its address, ordinal, hint and name ("\t00029164  <none>  008f
# CloseHandle", binutils 2.44, Debian 13).
string(REPLACE ";" "\\;" headers "${headers}")
string(REPLACE "\n" ";" lines "${headers}")
set(dll)
set(found 0)
set(refused)
foreach(line IN LISTS lines)
  if(line MATCHES "^\tDLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
  elseif(line STREQUAL "")
    set(dll)
  elseif(dll AND line MATCHES "^\t[0-9a-f]+[ \t]+(<none>[ \t]+)?[0-9a-f]+[ \t]+([^ \t]+)$")
    math(EXPR found "${found} + 1")
    if(NOT "${dll}!${CMAKE_MATCH_2}" IN_LIST allowed)
      list(APPEND refused "${dll}!${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()
if(found EQUAL 0)
  message(FATAL_ERROR "found no import in ${program}")
endif()
if(refused)
  list(JOIN refused " " refused)
  list(APPEND problems "imports what Windows ${floor} may not have (not in ${imports}): ${refused}")
endif()
if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "${program}:\n  ${problems}")
endif()
message(STATUS "${program}: ${kind}; Windows ${floor}; ${found} imports, all known there")
