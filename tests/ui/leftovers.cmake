# SPDX-License-Identifier: GPL-3.0-or-later
# Each window test program run once more with a temporary folder of its own, which must be empty
# when the program has ended. Included by this folder's CMakeLists.txt.
foreach(test MainWindowTest JobTest PresetTest RestorationTest SourceFormatTest)
    add_test(NAME ui.${test}.LeavesNoFiles
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${test}>
            -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/leftovers-${test}
            -P ${CMAKE_CURRENT_LIST_DIR}/LeavesNoFiles.cmake)
    set_tests_properties(ui.${test}.LeavesNoFiles PROPERTIES TIMEOUT 300)
endforeach()
