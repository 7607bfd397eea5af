# SPDX-License-Identifier: GPL-3.0-or-later
# Runs PROGRAM with FOLDER/tmp as its temporary folder and fails unless the program passes and
# leaves that folder empty. Qt's own runtime folder goes elsewhere (FOLDER/runtime): it is not
# the program's to remove.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/tmp ${FOLDER}/runtime)
file(CHMOD ${FOLDER}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${FOLDER}/tmp XDG_RUNTIME_DIR=${FOLDER}/runtime
        QT_QPA_PLATFORM=offscreen ${PROGRAM}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${status}):\n${output}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${FOLDER}/tmp ${FOLDER}/tmp/*)
if(left)
    message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()
file(REMOVE_RECURSE ${FOLDER})
