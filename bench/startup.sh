#!/usr/bin/env bash
# What every run pays before it does anything: the headless program from
# start to its first key wait (an empty key script, so it ends there), and
# `karven check` and `karven adif-export` on a log of three QSOs, beside
# /bin/true for the cost of starting any process at all. Then the shared
# libraries a headless run loads (the dynamic loader's own account,
# LD_DEBUG=files, so libraries opened at run time count too) and what ldd
# lists for the binary.
#
#   bench/startup.sh [KARVEN_BINARY] [ROUNDS] [RUNS]
#
# Each of ROUNDS rounds (default 11) times RUNS runs (default 50) of each
# command, one command after the other; prints the median over the rounds
# of the time per run, and that time less the time of /bin/true in the same
# round (paired).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
karven="$(realpath "${1:-$here/build/karven}")"
rounds="${2:-11}"
runs="${3:-50}"

work="$(mktemp -d "${TMPDIR:-/tmp}/karven-startup-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
: >keys
printf '\r\n IK0ABC1 01/02/93 10:30 14.200000 SSB 59 Roma prova \r\n%.0s' 1 2 3 >log3
: >telefon2
: >freq2

headless() { "$karven" --headless --keys keys; }
check() { "$karven" check --log log3 --phone telefon2 --swl freq2; }
export_adif() { "$karven" adif-export --log log3 --output out.adi; }
nothing() { /bin/true; }
commands=(nothing headless check export_adif)

# Microseconds for RUNS runs of a command.
batch() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$1" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

declare -A times
for c in "${commands[@]}"; do batch "$c" >/dev/null; done  # warm
for ((r = 0; r < rounds; r++)); do
    for c in "${commands[@]}"; do times[$c]+="$(batch "$c") "; done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "$rounds rounds of $runs runs; milliseconds per run (median), and less /bin/true in the same round:"
read -ra base <<<"${times[nothing]}"
for c in "${commands[@]}"; do
    read -ra t <<<"${times[$c]}"
    per=$(printf '%s\n' "${t[@]}" | awk -v n="$runs" '{ printf "%s ", $1 / n / 1000 }' | median)
    less=$(for i in "${!t[@]}"; do echo "${t[$i]} ${base[$i]}"; done |
        awk -v n="$runs" '{ printf "%s ", ($1 - $2) / n / 1000 }' | median)
    case $c in
        nothing) what="/bin/true" ;;
        headless) what="karven --headless (to the first key wait)" ;;
        check) what="karven check (3 QSOs)" ;;
        export_adif) what="karven adif-export (3 QSOs)" ;;
    esac
    printf '  %-44s %7.3f ms   %7.3f ms\n' "$what" "$per" "$less"
done

# Every shared object the dynamic loader brings in over a whole headless
# run, at start or opened later.
loaded=$({ LD_DEBUG=files "$karven" --headless --keys keys 2>&1 >/dev/null || true; } |
    sed -n 's/.*file=\([^ ]*\) .*\(needed by\|dynamically loaded by\).*/\1/p' | sort -u)
echo "shared libraries loaded by a headless run: $(grep -c . <<<"$loaded" || true)," \
    "of them SDL: $(grep -c 'libSDL' <<<"$loaded" || true)"
echo "ldd lists for the binary: $(ldd "$karven" | grep -c '=>\|ld-linux') libraries"
