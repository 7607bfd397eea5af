# SPDX-License-Identifier: GPL-3.0-or-later
# The demo recording at its default length, cleaned by tamrel-cli at the window's defaults, must
# come out byte for byte as recorded here: any change to the filter's output, however small, fails
# this.
# Run with -DDEMO_WAV=... -DCLI=... -DWORK_DIR=...
set(kDemoSha256 "a6edd8e40cab442236565d107863c0b18894365519d697b4139c297401e00452")
set(kCleanedSha256 "d9b6362220ad0fabdece12138184cda945e82357fd2881d9c3922719c38b5d96")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(demo "${WORK_DIR}/demo.wav")
set(cleaned "${WORK_DIR}/cleaned.wav")

execute_process(COMMAND "${DEMO_WAV}" "${demo}" RESULT_VARIABLE made OUTPUT_QUIET)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "tamrel-demo-wav failed: ${made}")
endif()
file(SHA256 "${demo}" demoSha256)
if(NOT demoSha256 STREQUAL kDemoSha256)
    message(FATAL_ERROR "the demo recording changed: sha256 ${demoSha256}, not ${kDemoSha256}")
endif()

execute_process(COMMAND "${CLI}" -q --window-defaults --temp-dir "${WORK_DIR}" "${demo}" "${cleaned}"
                RESULT_VARIABLE cleanedExit ERROR_VARIABLE errors)
if(NOT cleanedExit EQUAL 0)
    message(FATAL_ERROR "tamrel-cli failed (${cleanedExit}): ${errors}")
endif()
file(SHA256 "${cleaned}" cleanedSha256)
if(NOT cleanedSha256 STREQUAL kCleanedSha256)
    message(FATAL_ERROR "the cleaned demo recording changed: sha256 ${cleanedSha256}, not "
                        "${kCleanedSha256}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
