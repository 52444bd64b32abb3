#!/usr/bin/env bash
# The libraries the program opens itself (dlopen) are invisible to dpkg-shlibdeps: the package
# must depend on them through packaging/runtime-libraries.txt. Checks the built package against
# that list: each entry's dependency is in Depends as written, the package it names is the one
# that brings the file the program opens, and the shipped programs name no other library file
# than those they link (their NEEDED entries) and those of the list.
set -euo pipefail

package_dir=${1:?usage: runtime-depends.sh PACKAGE_DIR LIST}
list=${2:?usage: runtime-depends.sh PACKAGE_DIR LIST}
deb=$(ls "$package_dir"/quillomar_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One dependency a line, as the list writes them.
sed 's/, */\n/g' <<<"$depends" >"$work/depends"

failed=0
sonames=()
while read -r name soname dependency; do
    [ -n "$name" ] && [ "${name:0:1}" != "#" ] || continue
    sonames+=("$soname")
    if ! grep -qxF "$dependency" "$work/depends"; then
        echo "Depends lacks '$dependency', which brings $soname ($name)"
        failed=1
    fi
    package=${dependency%% *}
    owners=$(dpkg-query -S "*/$soname" 2>/dev/null | sed 's/: .*//; s/:[a-z0-9]*\(, \|$\)/\1/g' | tr -d ' ' | tr ',' '\n' | sort -u)
    if [ -z "$owners" ]; then
        echo "no installed package on this computer brings $soname: cannot tell whether $package does"
        failed=1
    elif ! grep -qxF "$package" <<<"$owners"; then
        echo "$soname comes with $(tr '\n' ' ' <<<"$owners")but the list names $package"
        failed=1
    fi
done <"$list"
[ ${#sonames[@]} -gt 0 ] || { echo "$list names no library"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    while read -r named; do
        grep -qxF "$named" <<<"$needed" && continue
        printf '%s\n' "${sonames[@]}" | grep -qxF "$named" && continue
        echo "$(basename "$program") names $named, which it does not link and the list does not hold"
        failed=1
    done < <(strings "$program" | grep -oE 'lib[A-Za-z0-9_+.-]*\.so(\.[0-9]+)+' | sort -u)
done
# The targets are drawn in a monospace face in which I, l and 1 look apart; without one the
# letter tasks show look-alike pairs, so a font that has one is a dependency, not a recommendation.
font=$(tr ',' '\n' <<<"$depends" | grep -E 'fonts-liberation2|fonts-dejavu-core' || true)
if [ -z "$font" ]; then
    echo "Depends names no font with the targets' monospace face"
    failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "every library the programs open is in Depends: ${sonames[*]}; the targets' font:$font"
