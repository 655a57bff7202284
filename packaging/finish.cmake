# Runs on the staged tree just before cpack packs it, and does what a
# Debian source build's helpers would: strips every binary (no debug
# package: the build tree keeps the symbols), compresses every manual page,
# writes the Debian changelog from CHANGELOG.md, and makes the package
# reproducible: one time for every file, fixed modes.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "no staged tree at ${root}")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
foreach(f IN LISTS files)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_UMBR_STRIP} --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${f}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/${CPACK_UMBR_MANDIR}/*")
foreach(f IN LISTS pages)
  if(NOT IS_SYMLINK "${f}" AND NOT f MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${f}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# CHANGELOG.md: "## VERSION (YYYY-MM-DD)" headings, newest first, each over
# "- " items whose further lines are indented two blanks.
file(STRINGS "${CPACK_UMBR_CHANGELOG}" lines)
# Versions made on one day are an hour apart, the newest latest, so that
# every entry is dated after the one before it.
set(dates "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## [^ ]+ \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    list(APPEND dates ${CMAKE_MATCH_1})
  endif()
endforeach()
set(out "")
set(version "")
set(newest "")
set(entry -1)
macro(close_entry)
  if(version)
    list(LENGTH dates count)
    set(hour 0)
    math(EXPR next "${entry} + 1")
    foreach(k RANGE ${next} ${count})
      if(k LESS count)
        list(GET dates ${k} older)
        if(older STREQUAL date)
          math(EXPR hour "${hour} + 1")
        endif()
      endif()
    endforeach()
    execute_process(COMMAND date -u -R -d "${date} ${hour}:00:00" OUTPUT_VARIABLE when
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${CPACK_PACKAGE_CONTACT}  ${when}\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    close_entry()
    math(EXPR entry "${entry} + 1")
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    if(NOT newest)
      set(newest ${version})
      set(newest_date ${date})
    else()
      string(APPEND out "\n")
    endif()
    string(APPEND out "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
  elseif(version AND line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(version AND line MATCHES "^  (.*)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
if(NOT newest STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is '${newest}', the project's version "
                      "${CPACK_PACKAGE_VERSION}: add an entry for it")
endif()
set(changelog "${root}/${CPACK_UMBR_DOCDIR}/changelog")
file(WRITE "${changelog}" "${out}")
execute_process(COMMAND gzip -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)

# The package's time, as Debian's reproducible builds define it:
# SOURCE_DATE_EPOCH when set; else the last commit's time when the sources
# are a git checkout of their own; else (a source tarball) midnight UTC of
# the newest CHANGELOG.md entry.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  find_program(git NAMES git)
  if(git)
    execute_process(COMMAND ${git} -C "${CPACK_UMBR_SOURCE}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${CPACK_UMBR_SOURCE}" source)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${git} -C "${CPACK_UMBR_SOURCE}" log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endif()
if(epoch STREQUAL "")
  execute_process(COMMAND date -u -d "${newest_date} 00:00:00" +%s OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()
# cpack reads it too: its compressed members then carry no time of their own.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

# The umask and the checkout's times must not show: directories and
# programs 0755, every other file 0644, all of them dated epoch. cpack
# itself gives the owners as root and packs in name order.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
execute_process(COMMAND find "${stage}" -type d -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${stage}" -type f -perm /0111 -exec chmod 0755 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${stage}" -type f ! -perm /0111 -exec chmod 0644 {} +
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find "${stage}" -exec touch -h -d @${epoch} {} +
                COMMAND_ERROR_IS_FATAL ANY)
