# SPDX-License-Identifier: GPL-3.0-or-later
# Qt Test for the About and Options dialogs and the help window, on the offscreen platform.
# Included by this folder's CMakeLists.txt.
if(NOT TARGET tamrel_dialogs)
    return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)

foreach(test AboutTest OptionsTest HelpTest)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
    set_target_properties(${test} PROPERTIES AUTOMOC ON)
    target_link_libraries(${test} PRIVATE tamrel_dialogs tamrel_platform_qt Qt6::Test)
    add_test(NAME ui.${test} COMMAND ${test})
    set_tests_properties(ui.${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 120)
endforeach()
# The help must explain every message of the engine and of the review, so its test reads their
# texts.
target_link_libraries(HelpTest PRIVATE tamrel_engine tamrel_review)
