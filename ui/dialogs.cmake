# The About and Options dialogs and the program's icon, for the window program. Included by
# this folder's CMakeLists.txt; links the platform layers and Qt Widgets, never the engine.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(tamrel_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/About.cpp
    ${CMAKE_CURRENT_LIST_DIR}/About.h
    ${CMAKE_CURRENT_LIST_DIR}/About.ui
    ${CMAKE_CURRENT_LIST_DIR}/Options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Options.h
    ${CMAKE_CURRENT_LIST_DIR}/Options.ui
    ${CMAKE_CURRENT_LIST_DIR}/icons/icons.qrc
)
set_target_properties(tamrel_dialogs PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
tamrel_fence(tamrel_dialogs PUBLIC ui)
target_link_libraries(tamrel_dialogs PUBLIC tamrel_platform tamrel_platform_qt Qt6::Widgets)
