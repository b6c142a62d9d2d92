# SPDX-License-Identifier: GPL-3.0-or-later
# What a Debian or Ubuntu package holds beyond the program and its share
# files: the manual page, the AppStream metadata, the copyright and changelog
# Debian asks for, a lower-case command. `make package` (CPack) builds
# tempolibrio_<version>_<arch>.deb from the installation, with its library
# dependencies worked out by dpkg-shlibdeps.

include(GNUInstallDirs)

set(TEMPOLIBRIO_APPSTREAM_ID it.tempolibrio.Tempolibrio)
# Whoever publishes the package puts their own address here.
set(TEMPOLIBRIO_MAINTAINER "Tempolibrio developers <tempolibrio@example.org>" CACHE STRING
    "The packages' maintainer, as Debian writes it")

# Debian wants manual pages and changelogs compressed without a timestamp, so
# that the same sources make the same package.
find_program(TL_GZIP gzip REQUIRED)
set(tl_packaging ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${tl_packaging})
add_custom_command(OUTPUT ${tl_packaging}/tempolibrio.1.gz
    COMMAND ${TL_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/resources/tempolibrio.1 > ${tl_packaging}/tempolibrio.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/tempolibrio.1
    COMMENT "Compressing the manual page")
# The release's date, in the form Debian's changelog wants; fixed, so that
# the package is the same whenever it is built.
set(TEMPOLIBRIO_RELEASE_DATE "Thu, 17 Dec 2026 12:00:00 +0000")
set(tl_changelog ${tl_packaging}/changelog)
file(CONFIGURE OUTPUT ${tl_changelog} CONTENT
"tempolibrio (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}.

 -- ${TEMPOLIBRIO_MAINTAINER}  ${TEMPOLIBRIO_RELEASE_DATE}
")
add_custom_command(OUTPUT ${tl_packaging}/changelog.gz
    COMMAND ${TL_GZIP} -9n -c ${tl_changelog} > ${tl_packaging}/changelog.gz
    DEPENDS ${tl_changelog}
    COMMENT "Compressing the changelog")
add_custom_target(tl_packaging_files ALL
    DEPENDS ${tl_packaging}/tempolibrio.1.gz ${tl_packaging}/changelog.gz)

# `tempolibrio` as well as `Tempolibrio`: commands are typed in lower case.
file(CREATE_LINK Tempolibrio ${tl_packaging}/tempolibrio SYMBOLIC)
file(CREATE_LINK tempolibrio.1.gz ${tl_packaging}/Tempolibrio.1.gz SYMBOLIC)

install(FILES ${tl_packaging}/tempolibrio DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${tl_packaging}/tempolibrio.1.gz ${tl_packaging}/Tempolibrio.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/tempolibrio.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME ${TEMPOLIBRIO_APPSTREAM_ID}.metainfo.xml)
install(FILES resources/copyright ${tl_packaging}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tempolibrio)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tempolibrio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TEMPOLIBRIO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "book of payment deadlines, in Italian")
# The long description; CPack puts the summary above it and indents it.
set(CPACK_PACKAGE_DESCRIPTION "Tempolibrio keeps what customers owe and what is owed to suppliers, single
or in instalments, with partial payments, a filtered and grouped list,
reminders of overdue deadlines with an alarm, a register of customers and
suppliers and an appointment calendar, all in one archive file.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its SQLite driver and its platform plugins at run time, so
# dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
