# SPDX-License-Identifier: GPL-3.0-or-later
# Uninstalling removes the installed files and the folders the installation made, and no folder
# that was there before: an install records first which of its folders do not exist yet under its
# prefix; uninstall.cmake (the uninstall target) removes the files of install_manifest.txt and
# then those folders, once empty. An install of one component (--component C) has its own
# manifest and record, which `cmake -DCOMPONENT=C -P uninstall.cmake` removes. Included by the
# top-level CMakeLists.txt before any folder that installs something, so that its record runs
# before the first file is written.
set(TAMREL_INSTALL_FOLDERS
    ${CMAKE_INSTALL_BINDIR}
    ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    ${TAMREL_INSTALL_HELPDIR}
    ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
    ${CMAKE_INSTALL_DATADIR}/metainfo)
install(CODE "set(TAMREL_INSTALL_FOLDERS \"${TAMREL_INSTALL_FOLDERS}\")
    set(TAMREL_BUILD_DIR \"${PROJECT_BINARY_DIR}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/RecordNewFolders.cmake\")")

configure_file(${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake
    @ONLY)
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/uninstall.cmake
    COMMENT "Removing the installed files and the folders the installation made"
    VERBATIM)
