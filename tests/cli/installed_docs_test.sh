#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks what a user gets: the manual pages (of the
# programs' version, without a warning from groff), the bash completion offering every option
# that --help lists, a manual page entry for each of those options, and removal through the
# install manifest.
# usage: installed_docs_test.sh BUILD_DIR WITH_WINDOW(ON|OFF)
set -euo pipefail
build=$1
window=$2
prefix=$(mktemp -d)
manifest=$build/install_manifest_Unspecified.txt
trap 'rm -rf "$prefix" "$manifest"' EXIT
fail() {
    echo "installed_docs_test: $*" >&2
    exit 1
}

# A component of its own keeps the build's install_manifest.txt, which a user's uninstall needs.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

pages=(tamrel-cli.1)
[ "$window" = ON ] && pages+=(tamrel.1)
version=$("$prefix/bin/tamrel-cli" --version)
version=${version#tamrel-cli }
for page in "${pages[@]}"; do
    file=$prefix/share/man/man1/$page
    [ -f "$file" ] || fail "no manual page $page"
    grep -qF "\"Tamrel $version\" \"User Commands\"" "$file" ||
        fail "$page does not give the version $version"
    if command -v groff >/dev/null; then
        warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1)
        [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    fi
done
completion=$prefix/share/bash-completion/completions/tamrel-cli
[ -f "$completion" ] || fail "no bash completion"

# Every option of --help, short and long, as listed at the start of its lines.
mapfile -t options < <("$prefix/bin/tamrel-cli" --help |
    grep -E '^  -' | grep -oE '(^  |, )--?[a-z][a-z0-9-]*' | sed -E 's/^(  |, )//')
[ "${#options[@]}" -ge 10 ] || fail "--help lists only ${#options[@]} options"
offered=$(bash -c 'source "$1"; COMP_WORDS=(tamrel-cli -); COMP_CWORD=1; _tamrel_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion")
manual=$(cat "$prefix/share/man/man1/tamrel-cli.1")
for option in "${options[@]}"; do
    grep -qxF -- "$option" <<<"$offered" || fail "the completion does not offer $option"
    grep -qF -- "${option//-/\\-}" <<<"$manual" || fail "the manual page does not describe $option"
done

# What the README says removes an installation.
xargs rm <"$manifest"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "files left after removal: $left"
