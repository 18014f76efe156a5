# Checks the product DLL as the host's loader meets it, from `objdump -p`: a PE32 image for
# i386, the five exports at their ordinals under undecorated names, and imports from system
# DLLs of Windows only (the compiler's runtime is linked in statically).
#   cmake -DOBJDUMP=<objdump> -DDLL=<the DLL> -P CheckImage.cmake

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -p failed (${result})")
endif()

set(failures "")

if(NOT dump MATCHES "file format pei-i386")
  list(APPEND failures "not an i386 PE image")
endif()
if(NOT dump MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
  list(APPEND failures "not PE32")
endif()

# The name table lists indexes into the address table; an ordinal is index + base.
if(NOT dump MATCHES "Ordinal Base[ \t]+([0-9]+)")
  message(FATAL_ERROR "no export table")
endif()
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${names}")
set(exports "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${entry}")
  math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
  list(APPEND exports "${ordinal}:${CMAKE_MATCH_2}")
endforeach()
list(SORT exports)
set(expected "1:M2DllRegisterAddOn" "2:DllUnregisterServer" "3:DllRegisterServer" "4:DllCanUnloadNow"
             "5:DllGetClassObject")
if(NOT exports STREQUAL expected)
  list(APPEND failures "exports are [${exports}], expected [${expected}]")
endif()

set(systemDlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
               shell32.dll user32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" importLines "${dump}")
set(imports "")
foreach(line IN LISTS importLines)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
  if(NOT name IN_LIST systemDlls)
    list(APPEND failures "imports from ${name}, which is not a system DLL")
  endif()
endforeach()
if(NOT imports)
  list(APPEND failures "no import table")
endif()

message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imports}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The DLL is not as the host expects it:\n  ${text}")
endif()
