# Helpers the bench scripts share; sourced, not run.

# Sets `karven` to the binary given (default: build/karven of the checkout
# in `here`), made absolute, and `work` to a temporary folder removed at
# exit; stops with status 2 when there is no binary.
bench_start() {
    karven="${1:-$here/build/karven}"
    if [[ ! -x "$karven" ]]; then
        echo "no karven binary at $karven (build it first, or give its path)" >&2
        exit 2
    fi
    karven="$(realpath "$karven")"
    work="$(mktemp -d "${TMPDIR:-/tmp}/karven-bench-XXXXXX")"
    trap 'rm -rf "$work"' EXIT
}

# Wall time of one command in microseconds, by the shell's own clock: no
# process is started for the timing, so the time is the command's alone.
# Its output goes to /dev/null, or with micros_piped into a pipe (GNU grep
# with its output on /dev/null stops at the first match) that one reader,
# started once, empties; micros_in DIR runs the command in DIR.
exec {bench_sink}> >(cat >/dev/null)
bench_time() {
    local start end out=$1
    shift
    start=$EPOCHREALTIME
    "$@" >"$out" 2>&1 || true
    end=$EPOCHREALTIME
    echo $((10#${end/./} - 10#${start/./}))
}
micros() { bench_time /dev/null "$@"; }
micros_piped() { bench_time "/dev/fd/$bench_sink" "$@"; }
micros_in() { cd "$1" && shift && micros "$@"; }

# Best and median of a list of microseconds (one a line), in milliseconds.
summary() {
    sort -n | awk '{ t[NR] = $1 } END {
        printf "best %8.1f ms   median %8.1f ms", t[1] / 1000, t[int((NR + 1) / 2)] / 1000 }'
}

# The P-th percentile of a list of microseconds (one a line), in
# milliseconds: the smallest time at least P per cent of them are within.
percentile() {
    sort -n | awk -v p="$1" '{ t[NR] = $1 } END {
        i = int((NR * p + 99) / 100); if (i < 1) i = 1; printf "%.1f", t[i] / 1000 }'
}

# Median of the ratios a / b of "a b" lines.
ratio() {
    awk '{ print $1 / $2 }' | sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", r[int((NR + 1) / 2)] }'
}

# The median over paired rounds of one list of times divided by another:
# paired_ratio "${a[*]}" "${b[*]}".
paired_ratio() {
    paste -d' ' <(tr ' ' '\n' <<<"$1" | grep .) <(tr ' ' '\n' <<<"$2" | grep .) | ratio
}

# Sets `logs` to the folder for generated logs: $KARVEN_BENCH_LOGS when set
# (kept, so later runs reuse what is there), else a temporary folder removed
# at exit.
bench_logs_dir() {
    if [[ -n "${KARVEN_BENCH_LOGS:-}" ]]; then
        logs="$KARVEN_BENCH_LOGS"
        mkdir -p "$logs"
    else
        logs="$(mktemp -d "${TMPDIR:-/tmp}/karven-$1-XXXXXX")"
        trap 'rm -rf "$logs" "${work:-}"' EXIT  # and bench_start's folder
    fi
}

# The generator of the logs: bench/make_log3.sh, or with
# KARVEN_BENCH_SHAPE=varied bench/make_log3_varied.sh (calls of every
# pattern, portable suffixes, operator names, accents), or with
# KARVEN_BENCH_SHAPE=short bench/make_log3_short.sh (every record as short
# as a QSO usually is).
bench_shape="${KARVEN_BENCH_SHAPE:-bench}"
bench_generator() {
    case $bench_shape in
        bench) echo "$(dirname "${BASH_SOURCE[0]}")/make_log3.sh" ;;
        varied) echo "$(dirname "${BASH_SOURCE[0]}")/make_log3_varied.sh" ;;
        short) echo "$(dirname "${BASH_SOURCE[0]}")/make_log3_short.sh" ;;
        *) echo "unknown KARVEN_BENCH_SHAPE $bench_shape (bench, varied or short)" >&2; exit 2 ;;
    esac
}

# Sets `dir` to $logs/SHAPE-QSOS, holding a log3 of QSOS QSOs made by the
# generator (once, when $logs is kept): bench_log3 QSOS.
bench_log3() {
    dir="$logs/$bench_shape-$1"
    mkdir -p "$dir"
    [[ -s "$dir/log3" ]] || bash "$(bench_generator)" "$1" "$dir/log3"
}
