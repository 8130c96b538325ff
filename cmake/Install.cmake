# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` builds from it:
# the three programs, their manual pages, the desktop entry, icon and election-file type of
# talmorex, the documentation and the examples.

# The documentation goes under the package's name, as Debian has it: share/doc/quorvane.
set(QUORVANE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane)

install(TARGETS talmorex-console dolvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages: plain roff with the version filled in, compressed as Debian keeps them.
set(MAN_PAGES talmorex-console dolvex)
if(TARGET talmorex)
  list(APPEND MAN_PAGES talmorex)
endif()
find_program(GZIP gzip REQUIRED)
set(MAN_OUTPUTS)
foreach(page IN LISTS MAN_PAGES)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${GZIP} -9nc ${PROJECT_BINARY_DIR}/man/${page}.1 > ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND MAN_OUTPUTS ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_OUTPUTS})

if(TARGET talmorex)
  install(TARGETS talmorex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(DESKTOP ${PROJECT_SOURCE_DIR}/app/qt/desktop)
  install(FILES ${DESKTOP}/talmorex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${DESKTOP}/talmorex.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${DESKTOP}/quorvane-election.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QUORVANE_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION ${QUORVANE_DOCDIR}/doc
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "man" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${QUORVANE_DOCDIR}/examples)

# The Debian package. Its library dependencies are read from the programs by dpkg-shlibdeps;
# the desktop, icon and MIME caches are refreshed by the triggers of the packages that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ranked-ballot election tabulator (STV and instant runoff)")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane counts multi-seat contests by the single transferable vote and single-seat\n\
contests by instant runoff, under configurable rules that include the Cambridge and\n\
New York City presets, and writes plain-text reports of every round. It holds the\n\
desktop tabulator talmorex, its terminal twin talmorex-console, and dolvex, which\n\
splits a precinct ranked-choice export into ballot-line files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane developers <maintainers@quorvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
