#!/usr/bin/env bash
# Installs the built app into a temporary prefix as a packager would (cmake --install, which
# builds nothing) and checks it as the desktop reads it: the desktop entry and the AppStream
# metainfo pass the desktop's validators, the icon the entry names is there, and the installed
# binary starts with no LD_LIBRARY_PATH, every module of ours resolved inside the prefix.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
app_id=com.voxtide.Voxtide
entry="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
[[ -f $entry ]] || fail "no desktop entry at $entry"
[[ -f $metainfo ]] || fail "no metainfo at $metainfo"

desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'MimeType=x-scheme-handler/voxtide;' "$entry" || fail "the entry does not handle voxtide: links"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"

icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -n $icon ]] || fail "the entry names no icon"
found=$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.*" | head -n1)
[[ -n $found ]] || fail "the icon $icon is not under share/icons/hicolor"

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
binary="$prefix/bin/$exec_name"
[[ -x $binary ]] || fail "the entry's Exec $exec_name is not in $prefix/bin"
version=$(env -u LD_LIBRARY_PATH "$binary" --version) || fail "$binary --version failed"
[[ $version == "Voxtide "* ]] || fail "unexpected version line: $version"

# Our modules lie inside the prefix, where the binary's run path and its module folders
# point, and every library each needs resolves.
shopt -s nullglob globstar
modules=("$prefix"/lib*/**/libvoxtide_*.so)
((${#modules[@]} >= 4)) || fail "expected the app's modules under $prefix/lib, found ${#modules[@]}"
runpath=$(readelf -d "$binary" | sed -n 's/.*\(RUNPATH\|RPATH\).*\[\(.*\)\]/\2/p')
[[ $runpath == '$ORIGIN/'* ]] || fail "the binary's run path is not relative to it: $runpath"
module_dir=$(cd "$(dirname "$binary")/${runpath#\$ORIGIN/}" && pwd)
for module in "${modules[@]}"; do
    [[ $(dirname "$module") == "$module_dir" ]] || fail "$module is not in the run path's folder $module_dir"
    if env -u LD_LIBRARY_PATH ldd "$module" | grep -q 'not found'; then
        env -u LD_LIBRARY_PATH ldd "$module" >&2
        fail "$module has unresolved libraries"
    fi
    if env -u LD_LIBRARY_PATH ldd "$module" "$binary" | grep '=>' | grep 'libvoxtide' | grep -v "=> $prefix/"; then
        fail "a library of ours resolves outside the prefix"
    fi
done
echo "install-check: $prefix laid out and accepted"
