# Reads runtime-libraries.txt: makes generated/runtimelibraries.h with the names the program
# opens, and QUILLOMAR_RUNTIME_DEPENDS, the Debian package's dependencies on them.
set(RUNTIME_LIBRARIES_LIST ${CMAKE_CURRENT_LIST_DIR}/runtime-libraries.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RUNTIME_LIBRARIES_LIST})
file(STRINGS ${RUNTIME_LIBRARIES_LIST} runtime_library_lines REGEX "^[ \t]*[^# \t]")
set(QUILLOMAR_RUNTIME_LIBRARIES "")
set(runtime_depends "")
foreach(line IN LISTS runtime_library_lines)
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([^ \t\"]+)[ \t]+(([a-z0-9][a-z0-9.+-]+)([ \t]*\\([^()\"]*\\))?)[ \t]*$")
        message(FATAL_ERROR "${RUNTIME_LIBRARIES_LIST}: not a name, a file and a package: '${line}'")
    endif()
    string(APPEND QUILLOMAR_RUNTIME_LIBRARIES
        "inline constexpr RuntimeLibrary ${CMAKE_MATCH_1}{\"${CMAKE_MATCH_2}\", \"${CMAKE_MATCH_4}\"};\n")
    list(APPEND runtime_depends "${CMAKE_MATCH_3}")
endforeach()
list(JOIN runtime_depends ", " QUILLOMAR_RUNTIME_DEPENDS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/runtimelibraries.h.in ${CMAKE_BINARY_DIR}/generated/runtimelibraries.h @ONLY)
