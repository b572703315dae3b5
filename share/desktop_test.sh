#!/usr/bin/env bash
# The menu entry and the icon as the desktop takes them: the entry passes
# desktop-file-validate and names an icon there is and a command that keeps
# the data in its folder; each PNG is the size its folder says, square, with
# a transparent ground around the opaque panel; the SVG is square, and drawn
# at 256 pixels it is the 256-pixel PNG (the same drawing, as vectors).
#
# usage: desktop_test.sh DESKTOP_FILE ICONS   (ICONS: the folder holding hicolor/)
set -uo pipefail
desktop=$1
icons=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate $desktop: $out"
[[ -z $out ]] || fail "desktop-file-validate $desktop says: $out"
grep -qx 'Exec=karven --data' "$desktop" || fail "$desktop does not start karven --data"
icon=$(sed -n 's/^Icon=//p' "$desktop")

# width and height of a PNG, from its IHDR chunk
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }

pngs=0
for png in "$icons"/hicolor/*x*/apps/"$icon".png; do
    [[ -e $png ]] || break
    pngs=$((pngs + 1))
    claimed=$(basename "$(dirname "$(dirname "$png")")")
    [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is no PNG file"
    size=$(png_size "$png")
    [[ $size == "$claimed" ]] || fail "$png is $size, in the folder $claimed"
    [[ ${claimed%x*} == "${claimed#*x}" ]] || fail "$png is not square ($claimed)"
    # The corners are transparent, the middle opaque.
    corner=$(convert "$png" -format '%[fx:int(255*p{0,0}.a)]' info:)
    middle=$(convert "$png" -format '%[fx:int(255*p{w/2,h/2}.a)]' info:)
    [[ $corner == 0 && $middle == 255 ]] || fail "$png: alpha $corner at the corner and $middle in the middle"
done
((pngs >= 6)) || fail "$pngs PNG sizes of the icon $icon in $icons/hicolor"
for needed in 16x16 32x32 48x48 256x256; do
    [[ -e $icons/hicolor/$needed/apps/$icon.png ]] || fail "no $needed icon"
done

svg=$icons/hicolor/scalable/apps/$icon.svg
if [[ -e $svg ]]; then
    read -r w h box < <(sed -n 's/^<svg .*width="\([0-9]*\)" height="\([0-9]*\)" viewBox="\([^"]*\)".*/\1 \2 \3/p' "$svg")
    [[ -n ${w:-} && $w == "$h" && ${box:-} == "0 0 $w $h" ]] || fail "$svg is not square: width $w, height $h, viewBox $box"
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    if rsvg-convert -w 256 -h 256 "$svg" -o "$folder/svg.png"; then
        # Mean absolute difference, 0 to 1: edges alone differ (under 1%).
        mae=$(compare -metric MAE "$icons/hicolor/256x256/apps/$icon.png" "$folder/svg.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
        awk -v m="$mae" 'BEGIN { exit !(m < 0.02) }' || fail "$svg drawn at 256 pixels differs from the PNG by $mae"
    else
        fail "rsvg-convert cannot draw $svg"
    fi
else
    fail "no $svg"
fi

if ((failures)); then
    echo "$failures faults in the menu entry and its icon"
    exit 1
fi
echo "desktop entry and icon: valid, $pngs PNG sizes as claimed, the SVG the same drawing"
