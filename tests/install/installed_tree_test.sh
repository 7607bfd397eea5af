#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks what does not depend on the prefix: the
# tool's --help names the help folder that was installed, also after the whole tree has been
# moved; the AppStream data validates and the desktop entry no longer names one format; and
# uninstall.cmake removes every file and folder the install made, and no folder that was there.
# usage: installed_tree_test.sh BUILD_DIR WITH_WINDOW(ON|OFF)
set -euo pipefail
build=$1
window=$2
scratch=$(mktemp -d)
prefix=$scratch/prefix
trap 'rm -rf "$scratch" "$build/install_manifest_Unspecified.txt" "$build/install_folders_Unspecified.txt"' EXIT
fail() {
    echo "installed_tree_test: $*" >&2
    exit 1
}

# A folder of the prefix that holds something of its own already.
mkdir -p "$prefix/share/man"
touch "$prefix/share/man/theirs"
# A component of its own keeps the build's install_manifest.txt, which a user's uninstall needs.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

names_help_in() {
    local tree=$1 help
    help=$("$tree/bin/tamrel-cli" --help)
    grep -qxF "  $tree/share/doc/tamrel/help/index.html" <<<"$help" ||
        fail "tamrel-cli --help in $tree names another help folder: $(tail -2 <<<"$help")"
    [ -f "$tree/share/doc/tamrel/help/index.html" ] || fail "no help pages in $tree"
}
names_help_in "$prefix"
mv "$prefix" "$scratch/moved"
names_help_in "$scratch/moved"
mv "$scratch/moved" "$prefix"

if [ "$window" = ON ]; then
    metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ -f "${metainfo[0]}" ] || fail "no AppStream metainfo"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --explain "${metainfo[0]}" >&2 ||
            fail "appstreamcli rejects ${metainfo[0]}"
    fi
    entry=$prefix/share/applications/tamrel.desktop
    grep -qi '16-bit stereo' "$entry" && fail "the desktop entry names one format only"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    fi
fi

cmake -DCOMPONENT=Unspecified -P "$build/uninstall.cmake" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./share ./share/man ./share/man/theirs " ] ||
    fail "uninstall left or removed the wrong things: $left"
