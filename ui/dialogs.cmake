# SPDX-License-Identifier: GPL-3.0-or-later
# The windows beside the main window: the About and Options dialogs, the help window with its
# built-in pages, and the program's icon. Included by this folder's CMakeLists.txt; links the
# platform layers and Qt Widgets, never the engine.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(tamrel_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/About.cpp
    ${CMAKE_CURRENT_LIST_DIR}/About.h
    ${CMAKE_CURRENT_LIST_DIR}/About.ui
    ${CMAKE_CURRENT_LIST_DIR}/HelpWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/Options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Options.h
    ${CMAKE_CURRENT_LIST_DIR}/Options.ui
    ${CMAKE_CURRENT_LIST_DIR}/icons/icons.qrc
    ${PROJECT_SOURCE_DIR}/help/help.qrc
)
set_target_properties(tamrel_dialogs PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
tamrel_fence(tamrel_dialogs PUBLIC ui)
target_link_libraries(tamrel_dialogs PUBLIC
    tamrel_platform tamrel_platform_qt tamrel_version Qt6::Widgets)
