# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of the installation (cpack -G DEB in the build folder), installed under /usr.
# Its dependencies are what dpkg-shlibdeps finds the programs linked against, so a build without
# the window depends on no Qt. Included last by the top-level CMakeLists.txt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}${TAMREL_VERSION_LETTER})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <tamrel@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove clicks and pops from WAV recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "Tamrel removes clicks and pops, the ticks of a scratched record, from PCM WAV recordings: \
mono or stereo, 16 or 24 bits per sample, at any sample rate. The window (tamrel) reviews every \
repair after a job; the command-line tool (tamrel-cli) cleans many files at once.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every file is in the one component; naming it keeps the staged install's manifest apart from
# the install_manifest.txt of a user's own `cmake --install`, which uninstall.cmake reads.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)

# The licence beside the documentation, where a Debian package keeps its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tamrel
    RENAME copyright)
