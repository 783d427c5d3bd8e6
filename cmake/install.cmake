# What `cmake --install` puts where, for the packages of scripts/dist.sh.
#
#   win32:       everything in one directory: the programs, qxrts.dll, the
#                message files and README.txt (CR LF); scripts/dist.sh adds
#                the GCC and C++ run-time DLLs the programs import and their
#                licence texts.
#   linux-i386:  bin/ (the programs, which find libqxrts.so in ../lib),
#                lib/ (libqxrts.so), share/qx/ (the message files, which the
#                programs look for there too) and share/doc/qx/README.
#
# A program joins both packages with one more qx_ship_program() call at the
# end of this file, before qx_write_readme(): its target, the usage line and a
# sentence or two for the README, and the data files it needs at run time
# (they go where the message files go). scripts/dist_smoke.sh then wants a
# smoke case for it.

if(WIN32)
  set(QX_INSTALL_BIN .)
  set(QX_INSTALL_LIB .)
  set(QX_INSTALL_DATA .)
  set(QX_INSTALL_DOC .)
  set(QX_README_NAME README.txt)
  set(QX_README_CRLF ON)
  set(QX_README_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/dist/README-win32.txt.in)
else()
  set(QX_INSTALL_BIN bin)
  set(QX_INSTALL_LIB lib)
  set(QX_INSTALL_DATA share/qx)
  set(QX_INSTALL_DOC share/doc/qx)
  set(QX_README_NAME README)
  set(QX_README_CRLF OFF)
  set(QX_README_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/dist/README-linux-i386.txt.in)
endif()

# Everything the packages hold is built by this one target.
add_custom_target(qx_package_files)
add_dependencies(qx_package_files qxrts_shared)

# The shared run-time: only the library itself, not the import library.
if(WIN32)
  install(FILES $<TARGET_FILE:qxrts_shared> DESTINATION ${QX_INSTALL_LIB})
else()
  install(TARGETS qxrts_shared LIBRARY DESTINATION ${QX_INSTALL_LIB})
endif()

# The README's list of programs, filled by qx_ship_program().
set(QX_README_PROGRAMS "")

# Wraps `text` into lines of at most 74 characters, each indented by four
# spaces.
function(qx_wrap_text text out)
  # A semicolon in the text would split the list of words: held as a
  # placeholder until the lines are joined.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX REPLACE "[ \t\n]+" ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(REPLACE "<semicolon>" ";" shown "${line} ${word}")
    string(LENGTH "${shown}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 70)
      string(APPEND lines "    ${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  if(NOT line STREQUAL "")
    string(APPEND lines "    ${line}\n")
  endif()
  string(REPLACE "<semicolon>" ";" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# qx_ship_program(target USAGE "synopsis" ABOUT "text" [DATA file...])
function(qx_ship_program target)
  cmake_parse_arguments(PARSE_ARGV 1 P "" "USAGE;ABOUT" "DATA")
  if(NOT TARGET ${target})
    message(FATAL_ERROR "qx_ship_program: no target ${target}")
  endif()
  if(NOT P_USAGE OR NOT P_ABOUT)
    message(FATAL_ERROR "qx_ship_program(${target}): USAGE and ABOUT are needed for the README")
  endif()
  add_dependencies(qx_package_files ${target})
  if(NOT WIN32)
    # Found from wherever the unpacked tree is put.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${QX_INSTALL_LIB}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${QX_INSTALL_BIN})
  foreach(file IN LISTS P_DATA)
    install(FILES ${CMAKE_SOURCE_DIR}/${file} DESTINATION ${QX_INSTALL_DATA})
  endforeach()
  qx_wrap_text("${P_ABOUT}" about)
  set(QX_README_PROGRAMS "${QX_README_PROGRAMS}  ${P_USAGE}\n${about}\n" PARENT_SCOPE)
endfunction()

# Writes the README from its template once every program is listed.
function(qx_write_readme)
  string(STRIP "${QX_README_PROGRAMS}" QX_README_PROGRAMS)
  set(QX_README_PROGRAMS "  ${QX_README_PROGRAMS}")
  set(QX_VERSION ${PROJECT_VERSION})
  # The line ends are set here: configure_file() would leave those of the
  # substituted text as they are.
  file(READ ${QX_README_TEMPLATE} template)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QX_README_TEMPLATE})
  string(CONFIGURE "${template}" text @ONLY)
  if(QX_README_CRLF)
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  set(readme ${CMAKE_BINARY_DIR}/package/${QX_README_NAME})
  set(old "")
  if(EXISTS ${readme})
    file(READ ${readme} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${readme} "${text}")
  endif()
  install(FILES ${readme} DESTINATION ${QX_INSTALL_DOC})
endfunction()

qx_ship_program(mkassoc
  USAGE "mkassoc data-directory installation-directory"
  ABOUT "Writes the association data file QXEXPL.DAT into the data directory: the
         development system's file types with their identifiers, descriptions,
         icons and verbs, every path rooted at the installation directory. Quote
         a directory that contains spaces; a missing argument means the root of
         the current drive. When the file cannot be written the run-time reports
         the I/O error and the exit code is -1 (255 on Linux).")
qx_ship_program(cvthdr
  USAGE "cvthdr [options] header.h ..."
  ABOUT "The Include File Converter: reads C headers with its own preprocessor
         and writes one COBOL copy file (header.cpy unless -o names another).
         With no arguments, or with an option it does not know, it lists its
         options. Its messages come from cvthdr.lng, which
         must stay where the package puts it. -q ends the run with code 2
         instead of asking when an include file is missing."
  DATA tools/cvthdr/cvthdr.lng)
qx_ship_program(libfront
  USAGE "libfront [arguments...]"
  ABOUT "Runs the platform linker link.exe in library mode: the link.exe beside
         libfront first, then the one on the search path, with -lib in front of
         the arguments. Its exit code is the linker's, or 1 with a message when
         no linker could be started.")
qx_ship_program(qxfile
  USAGE "qxfile info|verify|rebuild|dump|load FILE [options]"
  ABOUT "Looks into record files and repairs indexed ones: info shows a file's
         organisation, record lengths, keys and sizes; verify checks an indexed
         file and lists each problem with its position; rebuild writes a new
         index (and data file) from the records of the data file and replaces
         the old files only when the new index verifies clean; dump and load
         move records out as text lines (hexadecimal for binary records) and
         back in. qxfile --help lists the options. Exit codes: 0 done or clean,
         1 damaged or failed, 2 a usage error or a file that cannot be read.")
qx_write_readme()
