# SPDX-License-Identifier: GPL-3.0-or-later
# Include fences: a target sees only the folders it is allowed to use, so "#include "cli/X.h""
# from wave/ fails to build instead of quietly tying two layers together.
#
#   tamrel_fence(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>...)
#
# puts the headers of each named folder (its own *.h, not its subfolders: "platform" does not
# expose "platform/qt") on <target>'s include path, under their folder's name: folder "engine"
# makes "engine/FilterThread.h" includable. PUBLIC also hands them to whatever links <target>,
# as target_include_directories does. A library fences its own folder PUBLIC, so a target sees
# exactly the folders of the libraries it links (directly or through them); a target that reads
# headers of a folder it does not link (a test built from another test folder's fixtures) adds
# that folder PRIVATE. Nothing puts the repository root on any include path.
#
# Each folder gets one directory in the build tree, fence/<folder>/<folder>/, holding symbolic
# links to the folder's headers; the links follow the sources, and a header added or removed
# is picked up at the next build (the glob is re-checked).

function(tamrel_fence target scope)
    if(NOT scope MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
        message(FATAL_ERROR "tamrel_fence(${target} ${scope} ...): scope must be PUBLIC, PRIVATE or INTERFACE")
    endif()
    foreach(folder IN LISTS ARGN)
        set(source ${PROJECT_SOURCE_DIR}/${folder})
        if(NOT IS_DIRECTORY ${source})
            message(FATAL_ERROR "tamrel_fence(${target}): no folder ${folder}")
        endif()
        string(REPLACE "/" "_" name ${folder})
        set(root ${PROJECT_BINARY_DIR}/fence/${name})
        _tamrel_fence_links(${folder} ${root})
        target_include_directories(${target} ${scope} ${root})
    endforeach()
endfunction()

# Makes <root>/<folder>/ hold a link to each header of the folder, once per configure run.
function(_tamrel_fence_links folder root)
    get_property(done GLOBAL PROPERTY _tamrel_fence_${folder})
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY _tamrel_fence_${folder} TRUE)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    # Anew each run, so a header that is gone leaves no link behind.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
    endforeach()
endfunction()
