#!/bin/bash
# cmake --install into a scratch prefix: the program in bin/, its desktop
# entry and its scalable icon where a desktop's menu looks for them.
#
# Usage: install_test.sh path/to/cmake path/to/build-directory
set -u

cmake=${1:?usage: install_test.sh cmake build-directory}
build=${2:?usage: install_test.sh cmake build-directory}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "cmake --install: $(cat "$prefix.log")"
rm -f "$prefix.log"

[ -x "$prefix/bin/kestrova" ] || fail "no executable bin/kestrova"

entry="$prefix/share/applications/kestrova.desktop"
[ -f "$entry" ] || fail "no share/applications/kestrova.desktop"
for line in '[Desktop Entry]' 'Type=Application' 'Name=Kestrova' 'Exec=kestrova' 'Icon=kestrova' \
            'Terminal=false' 'Categories=Science;Education;'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
# Cyrillic letters are two bytes in UTF-8, led by 0xD0 or 0xD1.
LC_ALL=C grep -q $'^Comment=.*[\xD0\xD1]' "$entry" || fail "the desktop entry has no Russian comment"
if command -v desktop-file-validate >/dev/null 2>&1; then
    # Hints are advice; errors and warnings fail.
    report=$(desktop-file-validate "$entry" 2>&1 | grep -v ': hint: ')
    [ -z "$report" ] || fail "desktop-file-validate: $report"
else
    echo "note: desktop-file-validate not found (Debian package desktop-file-utils): entry checked by its keys only"
fi

icon="$prefix/share/icons/hicolor/scalable/apps/kestrova.svg"
[ -f "$icon" ] || fail "no share/icons/hicolor/scalable/apps/kestrova.svg"
grep -q '<svg ' "$icon" || fail "the icon is not an SVG picture"
if command -v xmllint >/dev/null 2>&1; then
    xmllint --noout "$icon" 2>&1 || fail "the icon is not well-formed XML"
fi
echo "PASS: bin/kestrova, kestrova.desktop and kestrova.svg installed"
