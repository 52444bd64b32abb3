#!/usr/bin/env bash
# The manual pages are written by hand: each must name every option of its program's --help, and
# quillomar-admin's every command of every group and every option of each command.
set -euo pipefail

app_dir=${1:?usage: manpages.sh APP_DIR MAN_DIR}
man_dir=${2:?usage: manpages.sh APP_DIR MAN_DIR}
failed=0

# The page's text with groff's escaped hyphens and font changes taken out.
page_text() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\c$//' "$1"
}
options() {
    grep -oE '(^|[ [|])--?[a-z][a-z-]*' | sed 's/^[ [|]//' | sort -u
}
expect_in_page() { # PAGE_TEXT_FILE WHAT...
    local text=$1
    shift
    for what in "$@"; do
        if ! grep -qF -- "$what" "$text"; then
            echo "$(basename "$text" .txt)(1) does not name '$what'"
            failed=1
        fi
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page_text "$man_dir/quillomar.1" >"$work/quillomar.txt"
page_text "$man_dir/quillomar-admin.1" >"$work/quillomar-admin.txt"

mapfile -t game_options < <("$app_dir/quillomar" --help | sed -n '1,/^$/p' | options)
[ ${#game_options[@]} -gt 0 ] || { echo "quillomar --help names no option"; exit 1; }
expect_in_page "$work/quillomar.txt" "${game_options[@]}"

admin=$app_dir/quillomar-admin
mapfile -t commands < <("$admin" --help | sed -n 's/^    \([a-z]\+ [a-z]\+\) .*/\1/p')
[ ${#commands[@]} -gt 0 ] || { echo "quillomar-admin --help names no command"; exit 1; }
expect_in_page "$work/quillomar-admin.txt" "${commands[@]}"
for command in "${commands[@]}"; do
    # shellcheck disable=SC2086 # the group and the command are two words
    mapfile -t command_options < <("$admin" $command --help | options | grep -vxE -- '--help|-h' || true)
    expect_in_page "$work/quillomar-admin.txt" "${command_options[@]}"
done
[ "$failed" = 0 ] || exit 1
echo "the manual pages name ${#game_options[@]} options of quillomar and ${#commands[@]} commands of quillomar-admin"
