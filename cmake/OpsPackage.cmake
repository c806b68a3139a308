# What the programs read besides themselves (icon, desktop entry, manual page, guide) and the Debian package.
# `cpack -G DEB` in the build folder (scripts/package.sh) writes ops-client_<version>_amd64.deb.

# The desktop icon in the usual theme sizes, drawn by the program's own code.
set(OPS_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icons ${PROJECT_BINARY_DIR}/icons)
set(_icon_files)
foreach(s ${OPS_ICON_SIZES})
  list(APPEND _icon_files ${_icons}/hicolor/${s}x${s}/apps/ops-client.png)
endforeach()
add_custom_command(OUTPUT ${_icon_files}
                   COMMAND ops-make-icon ${_icons}/hicolor ops-client ${OPS_ICON_SIZES}
                   DEPENDS ops-make-icon VERBATIM)
add_custom_target(ops-client-icons ALL DEPENDS ${_icon_files})
install(DIRECTORY ${_icons}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES packaging/ops-client.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page of ops-report, compressed as Debian keeps them.
configure_file(packaging/ops-report.1.in ${PROJECT_BINARY_DIR}/man/ops-report.1 @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/ops-report.1.gz
                   COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/man/ops-report.1 > ${PROJECT_BINARY_DIR}/man/ops-report.1.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/man/ops-report.1)
add_custom_target(ops-report-man ALL DEPENDS ${PROJECT_BINARY_DIR}/man/ops-report.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/ops-report.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user guide and its pictures, for the staff who installed the client.
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client)
install(DIRECTORY docs/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client FILES_MATCHING PATTERN "*.png")
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client)

# cpack installs without building the whole tree first (the tests and benchmarks are not packaged); the
# programs it packages must have been built, as scripts/package.sh and tests/package see to.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ops-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "运营管理部")
set(CPACK_PACKAGE_CONTACT "ops-dev <ops-dev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "项目运营管理 — operations client for property management projects")
set(CPACK_PACKAGE_DESCRIPTION "The operations department's desktop client: management projects, their \
operations data, and the projects-under-management list, the operations analysis ledger and the \
receivable-unreceived report, exported to .xlsx. Includes ops-report for scheduled reports and \
ops-demo-data for a demo database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the database plugins, the SQL Server driver and its
# manager, the CJK font and Qt's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, tdsodbc, unixodbc, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
