# What the programs read besides themselves (icon, desktop entry, manual pages, guide) and the Debian package.
# The AppStream component id, in reverse-DNS form as software centres expect.
set(OPS_APPSTREAM_ID com.example.opsclient)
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

# The release date, from the newest entry of the changelog kept in the repository (updated with each version):
# the manual pages and the AppStream release carry it, so the package is the same whenever it is built.
file(STRINGS packaging/changelog _trailers REGEX "^ -- " ENCODING UTF-8)
list(GET _trailers 0 _newest)
string(REGEX MATCH "([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" _ "${_newest}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _month)
math(EXPR _month "${_month} + 1")
if(_month LESS 10)
  set(_month "0${_month}")
endif()
set(_day "${CMAKE_MATCH_1}")
if(_day LESS 10)
  set(_day "0${_day}")
endif()
set(OPS_RELEASE_DATE "${CMAKE_MATCH_3}-${_month}-${_day}")
file(STRINGS packaging/changelog _first LIMIT_COUNT 1 ENCODING UTF-8)
string(REGEX MATCH "\\(([^)]+)\\)" _ "${_first}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with version ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: "
                      "add an entry for the new version")
endif()

# The manual pages, compressed as Debian keeps them.
set(_man_targets)
# ops-report's page names the reports and their options as the registry lists them: the template keeps
# its placeholders through configure_file, and ops-report-manual fills them in.
set(REPORT_NAMES "@REPORT_NAMES@")
set(REPORTS "@REPORTS@")
set(REPORT_OPTIONS "@REPORT_OPTIONS@")
configure_file(packaging/ops-report.1.in ${PROJECT_BINARY_DIR}/man/ops-report.1.template @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/ops-report.1
                   COMMAND ops-report-manual ${PROJECT_BINARY_DIR}/man/ops-report.1.template ${PROJECT_BINARY_DIR}/man/ops-report.1
                   DEPENDS ops-report-manual ${PROJECT_BINARY_DIR}/man/ops-report.1.template VERBATIM)
set(_man_pages ops-client ops-report ops-demo-data)
if(TARGET ops-web)
  list(APPEND _man_pages ops-web)
endif()
foreach(prog ${_man_pages})
  if(NOT prog STREQUAL "ops-report")
    configure_file(packaging/${prog}.1.in ${PROJECT_BINARY_DIR}/man/${prog}.1 @ONLY)
  endif()
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${prog}.1.gz
                     COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/man/${prog}.1 > ${PROJECT_BINARY_DIR}/man/${prog}.1.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/man/${prog}.1)
  list(APPEND _man_targets ${PROJECT_BINARY_DIR}/man/${prog}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${prog}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(ops-report-man ALL DEPENDS ${_man_targets})

# The changelog, compressed under the name Debian gives a native package's changelog.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(ops-client-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client)

# The AppStream description, so that software centres list the client.
configure_file(packaging/ops-client.metainfo.xml ${PROJECT_BINARY_DIR}/packaging/${OPS_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${OPS_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The user guide and its pictures, for the staff who installed the client; 帮助 → 使用说明 shows it too.
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client)
install(DIRECTORY docs/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client FILES_MATCHING PATTERN "*.png")
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client)

# ops-web as a system service: the unit (installed, never enabled or started by the package; the maintainer
# scripts create its system user) and a reverse proxy in front of it for TLS, as an example.
if(TARGET ops-web)
  install(FILES packaging/ops-web.service DESTINATION lib/systemd/system)
  install(FILES packaging/ops-web-nginx.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ops-client/examples)
endif()

# cpack installs without building the whole tree first (the tests and benchmarks are not packaged); the
# programs it packages must have been built, as scripts/package.sh and tests/package see to.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ops-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "运营管理部")
# The maintainer of the package (a real address: Debian's tools refuse one on localhost).
set(OPS_PACKAGE_MAINTAINER "运营管理部 IT <ops-it@example.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${OPS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OPS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operations client for property management projects (项目运营管理)")
# Debian's extended description (the synopsis is the summary above): lines of at most 80 columns; cpack starts each
# with a blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The operations department's desktop client: management projects, their
operations data, and five reports: the projects-under-management list, the
operations analysis ledger, the receivable-unreceived report, the arrears
trend and the payment reminders, exported to .xlsx, printed or shown as charts.
.
Includes ops-report for scheduled reports, ops-web, which shows the reports
read-only in a browser (a system service, installed disabled), and
ops-demo-data for a demo database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the database plugins, the SQL Server driver and its
# manager, the CJK font and Qt's Chinese texts.
# The programs link no ODBC library of their own: the Qt plugin brings the driver manager (libodbc2) and
# tdsodbc registers its driver; unixODBC's command-line tools are not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, tdsodbc, fonts-wqy-microhei, qt6-translations-l10n")
# ops-web serves Debian's Chart.js; the maintainer scripts create the service's user with adduser and
# register its unit
if(TARGET ops-web)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libjs-chart.js, adduser")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
      ${PROJECT_SOURCE_DIR}/packaging/debian/prerm ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
