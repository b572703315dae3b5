#!/usr/bin/env bash
# The built package as a user gets it: lintian on it, then its files
# unpacked into a temporary folder with dpkg -x (nothing is installed on
# this machine) and the program run from there: --version against the
# package's version, a headless session that stores a QSO and prints its
# QSL, check, adif-export, print-pdf (its module loaded from the unpacked
# library folder), the manual page through man -l and against every --help,
# the completion loaded by bash, the menu entry and its icon, and the
# entry's command under Xvfb, which keeps the data in ~/karven and says so
# in the window's title.
#
# usage: debian/unpacked_test.sh karven_VERSION_ARCH.deb
# Needs lintian, man-db, bash-completion, desktop-file-utils, Xvfb,
# xdotool, poppler-utils, librsvg2-bin and imagemagick (make bootstrap).
set -uo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 karven_VERSION_ARCH.deb" >&2
    exit 2
fi
deb=$(realpath "$1")
tree=$(cd "$(dirname "$0")/.." && pwd)
# step, fail, needs and the processes stopped at the end, as in every test
# script (test_script there takes a program; here the package is given).
source "$tree/tests/support/test_script.sh"
source "$tree/tests/support/xvfb.sh"
test_what=package
work=$(mktemp -d "${TMPDIR:-/tmp}/karven-deb.XXXXXX") || exit 1
trap test_script_end EXIT
trap 'exit 1' INT TERM HUP
needs lintian dpkg-deb dpkg-architecture man python3 pdftotext Xvfb xdotool desktop-file-validate rsvg-convert compare

# --- lintian: no error and no warning (a warning that is to stay goes in
# debian/karven.lintian-overrides with its reason); the rest is shown.
step "lintian $(basename "$deb")"
lintian --display-level '>=pedantic' --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' |
    sed 's/^/   /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors or warnings on $deb"

step "dpkg -x into a temporary folder"
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x $deb"
karven=$root/usr/bin/karven
libdir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/karven
[ -x "$karven" ] || fail "no program in the package at /usr/bin/karven"
for module in window picture pdf rig png; do
    [ -f "$libdir/karven-$module.so" ] || fail "no module karven-$module.so in ${libdir#"$root"}"
done

step "karven --version is the package's version"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$karven" --version)" = "karven $version" ] || fail "karven --version says \"$("$karven" --version)\", the package $version"
[ "$("$karven" check --version)" = "karven $version" ] || fail "karven check --version says \"$("$karven" check --version)\""

step "a headless session stores a QSO and prints its QSL"
mkdir "$work/session"
cd "$work/session" || fail "no session folder"
# From the title to the main menu, the QSO entered and stored, its QSL
# printed (after the program's printer pause), and out.
keys=$'xiALFA\n21/12/91\n10:40\n7.05\nSSB\n59\nRoma\nprova\ns{wait 5000}s{wait 10000}xxu{wait 200}x'
printf '%s' "$keys" | "$karven" --data=radio --headless --clock "1991-12-21 10:40:00" >stdout 2>stderr ||
    fail "the session ended with status $? ($(cat stderr))"
printf '\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n' | cmp -s - radio/log3 ||
    fail "radio/log3 does not hold the QSO: $(od -c radio/log3 | head -5)"
[ -s radio/prn ] || fail "the QSL was not printed to radio/prn"
cd radio || fail "no data folder"

step "check, adif-export"
"$karven" check >check.out 2>&1 || fail "karven check: status $? ($(cat check.out))"
"$karven" adif-export --output log.adi 2>export.err || fail "karven adif-export: status $? ($(cat export.err))"
grep -q "<PROGRAMVERSION:${#version}>$version" log.adi || fail "log.adi has no PROGRAMVERSION $version"
grep -q '<CALL:4>ALFA\|<NAME:4>ALFA' log.adi || fail "log.adi has no QSO with ALFA: $(cat log.adi)"
grep -q '<FREQ:4>7.05' log.adi || fail "log.adi has no FREQ 7.05"

step "print-pdf, its module from the unpacked library folder"
LD_DEBUG=files "$karven" print-pdf prn --output qsl.pdf 2>pdf.err || fail "karven print-pdf: status $? ($(grep -v '^ *[0-9]*:' pdf.err))"
# The dynamic loader's word on what it mapped ("generating link map").
mapped=$(sed -n 's/.*file=\([^ ]*karven-pdf\.so\) .*generating link map.*/\1/p' pdf.err)
[ -n "$mapped" ] && [ "$(realpath "$mapped")" = "$libdir/karven-pdf.so" ] ||
    fail "print-pdf did not load ${libdir#"$root"}/karven-pdf.so from the package: $(grep 'karven-pdf' pdf.err)"
[ "$(head -c 5 qsl.pdf)" = "%PDF-" ] || fail "qsl.pdf is no PDF file"
pdftotext qsl.pdf - | grep -q ALFA || fail "the QSL's PDF page does not show ALFA"

step "the manual page: man -l, and every --help in it"
page=$root/usr/share/man/man1/karven.1.gz
[ -f "$page" ] || fail "no manual page at /usr/share/man/man1/karven.1.gz"
MANWIDTH=80 man -l "$page" 2>&1 | grep -q "SUBCOMMANDS" || fail "man -l $page shows no SUBCOMMANDS"
python3 "$tree/share/manual_test.py" "$karven" "$page" "$tree" || fail "the manual page differs from the program"

step "bash completion"
bash "$tree/share/completion_test.sh" "$karven" "$root/usr/share/bash-completion/completions/karven" ||
    fail "the completion of the package"

step "the menu entry and its icon"
desktop=$root/usr/share/applications/karven.desktop
bash "$tree/share/desktop_test.sh" "$desktop" "$root/usr/share/icons" || fail "the menu entry or the icon"

step "the menu entry's command under Xvfb"
start_xvfb "$work"
home=$work/home
mkdir "$home"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<<"$exec_line"
[ "${command[0]}" = karven ] || fail "the entry runs ${command[0]}, not karven"
command[0]=$karven
background app_pid env -C / HOME="$home" SDL_AUDIODRIVER=dummy "${command[@]}" >"$work/app.out" 2>"$work/app.err"
wid=$(timeout 20 xdotool search --sync --onlyvisible --class '^karven$' 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window of class karven within 20 s ($(cat "$work/app.err"))"
title=$(LC_ALL=C.UTF-8 xdotool getwindowname "$wid")
[ "$title" = "KAR-VEN — data in ~/karven" ] || fail "the window's title is \"$title\""
[ -d "$home/karven" ] || fail "the entry's command made no ~/karven"
stop_process "$app_pid"

echo "$(basename "$deb") passes lintian and works unpacked"
passed
