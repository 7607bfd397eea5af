#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with CPack into a scratch folder and checks it: its name, version
# and dependencies (the libraries the programs link, Qt only with the window), the files it holds
# under /usr, and that the programs unpacked from it find their help folder and AppStream data.
# Exits 77 (skipped) where the Debian packaging tools are missing.
# usage: package_test.sh BUILD_DIR WITH_WINDOW(ON|OFF) VERSION
set -euo pipefail
build=$1
window=$2
version=$3
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$build/install_manifest_Unspecified.txt"' EXIT
fail() {
    echo "package_test: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$scratch" >/dev/null)
package=$scratch/tamrel_${version}-1_$(dpkg --print-architecture).deb
[ -f "$package" ] || fail "no package $package: $(ls "$scratch")"
dpkg-deb -I "$package" >&2

[ "$(dpkg-deb -f "$package" Package)" = tamrel ] || fail "wrong package name"
[ "$(dpkg-deb -f "$package" Version)" = "$version-1" ] || fail "wrong version"
depends=$(dpkg-deb -f "$package" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
needed=(libc6 libstdc++6)
[ "$window" = ON ] && needed+=(libqt6widgets6 libqt6multimedia6)
for library in "${needed[@]}"; do
    grep -qxF "$library" <<<"$names" || fail "does not depend on $library: $depends"
done
# The programs link libFLAC and libFLAC++ for FLAC files; the package names carry their ABI
# version (libflac12, libflac++10, and a t64 suffix on newer releases).
for library in 'libflac[0-9]' 'libflac++[0-9]'; do
    grep -q "^$library" <<<"$names" || fail "does not depend on $library*: $depends"
done
if [ "$window" = OFF ] && grep -q libqt6 <<<"$names"; then
    fail "depends on Qt without the window: $depends"
fi

files=$(dpkg-deb -c "$package" | awk '{print $6}')
expected=(./usr/bin/tamrel-cli ./usr/share/doc/tamrel/help/index.html
    ./usr/share/doc/tamrel/copyright ./usr/share/man/man1/tamrel-cli.1
    ./usr/share/bash-completion/completions/tamrel-cli)
[ "$window" = ON ] && expected+=(./usr/bin/tamrel ./usr/share/applications/tamrel.desktop
    ./usr/share/icons/hicolor/scalable/apps/tamrel.svg ./usr/share/man/man1/tamrel.1)
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
outside=$(grep -v '^\./usr/' <<<"$files" | grep -vxF './' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg-deb -x "$package" "$scratch/root"
"$scratch/root/usr/bin/tamrel-cli" --help |
    grep -qxF "  $scratch/root/usr/share/doc/tamrel/help/index.html" ||
    fail "the packaged tamrel-cli names another help folder"
if [ "$window" = ON ]; then
    metainfo=$(grep -x '\./usr/share/metainfo/.*\.metainfo\.xml' <<<"$files") ||
        fail "the package has no AppStream metainfo"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$scratch/root/$metainfo" >&2 ||
            fail "appstreamcli rejects $metainfo"
    fi
fi
