# Runs on the finished .deb: cpack gives each member of its ar archive the
# owner, mode and time of a scratch file, so of the user, the umask and the
# clock. Each member's header gets root, 0644 and SOURCE_DATE_EPOCH (set by
# finish.cmake) instead, as dpkg-deb writes them.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no SOURCE_DATE_EPOCH for the package's archive")
endif()
# mtime (12), uid (6), gid (6) and mode (8), blank-padded, as ar has them.
string(REPEAT " " 12 blanks)
string(SUBSTRING "${epoch}${blanks}" 0 12 mtime)
set(fields "${mtime}0     0     100644  ")
set(scratch "${CPACK_TOPLEVEL_DIRECTORY}/ar-fields")
file(WRITE "${scratch}" "${fields}")

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${deb}" size)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb}: not an ar archive")
  endif()
  set(at 8)
  while(at LESS size)
    # A header: name (16), the fields above (32), size (10), "`\n".
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: a damaged member header at ${at}")
    endif()
    math(EXPR field "${at} + 16")
    execute_process(COMMAND dd "of=${deb}" bs=1 seek=${field} conv=notrunc status=none
                    INPUT_FILE "${scratch}" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
file(REMOVE "${scratch}")
