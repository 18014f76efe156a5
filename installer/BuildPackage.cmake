# Builds the installer package of objops.dll from objops.wxs (run by the build, cmake -P):
#   cmake -DVERSION=MAJOR.MINOR.PATCH -DDLL=<objops.dll> -DSETUP_ACTIONS=<objops-setup.dll>
#         -DOUTPUT=<package.msi> -DWORK_DIR=<folder> -DWIXL=<wixl> -DMSIBUILD=<msibuild>
#         -DMSIINFO=<msiinfo> [-DEXTRA_TABLES=<statements.sql>] -P BuildPackage.cmake
# wixl builds the package from a copy of objops.wxs beside a copy of the library; msibuild
# then sets the database's code page to 1251 and runs the statements of objops-tables.sql,
# with the texts that wixl cannot write (it stores no text outside ASCII in a package of its
# own code page) and what it has no element for.
cmake_minimum_required(VERSION 3.20)

foreach(name VERSION DLL SETUP_ACTIONS OUTPUT WORK_DIR WIXL MSIBUILD MSIINFO)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "BuildPackage.cmake needs -D${name}=...")
  endif()
endforeach()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "package version ${VERSION} is not MAJOR.MINOR.PATCH")
endif()

set(installer_dir ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(source_dir ${installer_dir} DIRECTORY)

# The add-on's caption, read from its own source, so that the package writes what the DLL
# writes.
set(identity_source ${source_dir}/ops/addn.cpp)
file(STRINGS ${identity_source} caption_line ENCODING UTF-8 REGEX "kAddOnCaption = \"[^\"\\\\']*\"_cp1251")
list(LENGTH caption_line caption_lines)
if(NOT caption_lines EQUAL 1 OR NOT caption_line MATCHES "kAddOnCaption = \"([^\"]*)\"_cp1251")
  message(FATAL_ERROR "no caption found in ${identity_source} (kAddOnCaption = \"...\"_cp1251)")
endif()
set(CAPTION "${CMAKE_MATCH_1}")
set(CAPTION_STAND_IN "M2.ADDON.CAPTION")
set(FILE_VERSION "${VERSION}.0")

# The product code of this version, the same for every build of it.
set(upgrade_code 71AB1584-34D5-429F-AF52-AAAE6CBB39EC)
string(UUID product_code NAMESPACE ${upgrade_code} NAME "objops ${VERSION}" TYPE SHA1 UPPER)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nanswered ${result}:\n${output}")
  endif()
endfunction()

# wixl looks for the sources of File elements in the working folder and beside the .wxs file:
# both are this package's own folder.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${installer_dir}/objops.wxs DESTINATION ${WORK_DIR})
file(COPY_FILE ${DLL} ${WORK_DIR}/objops.dll)
file(COPY_FILE ${SETUP_ACTIONS} ${WORK_DIR}/objops-setup.dll)
set(package ${WORK_DIR}/package.msi)
run(${WIXL} -a x86 -D Version=${VERSION} -D ProductCode=${product_code} -D Dll=objops.dll -D SetupActions=objops-setup.dll
    -D Caption=${CAPTION_STAND_IN} -o ${package} ${WORK_DIR}/objops.wxs)

file(WRITE ${WORK_DIR}/_ForceCodepage.idt "\r\n\r\n1251\t_ForceCodepage\r\n")
run(${MSIBUILD} ${package} -i ${WORK_DIR}/_ForceCodepage.idt)

# Runs the statements of FILE on the package, one a line.
function(run_statements file)
  file(STRINGS ${file} statements ENCODING UTF-8)
  foreach(statement IN LISTS statements)
    if(statement MATCHES "^--" OR statement STREQUAL "")
      continue()
    endif()
    string(CONFIGURE "${statement}" statement @ONLY)
    # Passed on as one argument: a statement may hold semicolons.
    execute_process(COMMAND ${MSIBUILD} ${package} -q "${statement}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "msibuild -q \"${statement}\"\nanswered ${result}:\n${output}")
    endif()
  endforeach()
endfunction()
run_statements(${installer_dir}/objops-tables.sql)
if(DEFINED EXTRA_TABLES)
  run_statements(${EXTRA_TABLES})
endif()

# Every stand-in replaced, every alternative of the host's list with its condition.
execute_process(COMMAND ${MSIINFO} export ${package} Registry OUTPUT_VARIABLE registry RESULT_VARIABLE result)
string(FIND "${registry}" "${CAPTION_STAND_IN}" stand_in)
string(FIND "${registry}" "${CAPTION}" caption)
if(NOT result EQUAL 0 OR NOT stand_in EQUAL -1 OR caption EQUAL -1)
  message(FATAL_ERROR "the caption did not reach the package's registry rows:\n${registry}")
endif()
execute_process(COMMAND ${MSIINFO} export ${package} Component OUTPUT_VARIABLE components)
foreach(component AddOnEntry AppliedAddOnEntry)
  if(NOT components MATCHES "\n${component}\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t\n]+\t")
    message(FATAL_ERROR "the component ${component} has no condition:\n${components}")
  endif()
endforeach()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(RENAME ${package} ${OUTPUT})
file(REMOVE_RECURSE ${WORK_DIR})
