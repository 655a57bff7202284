# The Debian package: everything the install rules give, plus what Debian
# asks of a binary package (copyright, changelog, compressed manual pages,
# stripped binaries). packaging/finish.cmake finishes the staged tree.
set(UMBR_MAINTAINER "Umbravel maintainers <maintainers@umbravel.example>"
    CACHE STRING "Maintainer of the Debian package, Name <address>")

set(UMBR_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES packaging/copyright DESTINATION ${UMBR_DOCDIR})
if(UMBR_LINKED_STATIC)
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${PROJECT_NAME})
endif()

set(UMBR_DESCRIPTION
  "Umbravel is a multi-node role-playing game that a bulletin-board system\n"
  "runs for its callers as a door. umbrsetup is the sysop's full-screen\n"
  "terminal program for it: it creates and edits the game's node,\n"
  "maintenance and game settings, rebuilds the node lock table and resets\n"
  "a running game's player data.")
if(TARGET umbrctl)
  string(APPEND UMBR_DESCRIPTION
    "\n\numbrctl, its command-line companion, does the same from scripts.")
endif()
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${UMBR_DESCRIPTION})

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${UMBR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup program of the Umbravel BBS door game")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the binaries themselves: none for a static umbrsetup.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/finish.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/reproducible.cmake)
# Read by finish.cmake.
set(CPACK_UMBR_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_UMBR_SOURCE ${PROJECT_SOURCE_DIR})
set(CPACK_UMBR_DOCDIR ${UMBR_DOCDIR})
set(CPACK_UMBR_MANDIR ${CMAKE_INSTALL_MANDIR})
# GNU strip, as Debian's own helpers use: llvm-strip 14 fails on a static
# binary's relocations.
find_program(UMBR_STRIP NAMES ${CMAKE_LIBRARY_ARCHITECTURE}-strip strip)
if(NOT UMBR_STRIP)
  set(UMBR_STRIP ${CMAKE_STRIP})
endif()
set(CPACK_UMBR_STRIP ${UMBR_STRIP})
include(CPack)
