#!/usr/bin/env bash
# The bash completion (share/karven.bash-completion) against the program it
# completes: loaded by bash with bash-completion's helpers, given command
# lines split into words as readline splits them, and read back from
# COMPREPLY. The subcommands and options it offers are those of every
# --help, both ways; the files and folders those of a fixture folder.
#
# usage: completion_test.sh KARVEN COMPLETION_FILE
set -uo pipefail
karven=$(realpath "$1")
completion=$(realpath "$2")

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$completion"
complete -p karven >/dev/null || { echo "$completion defines no completion for karven"; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir qsl
touch a.adi b.ADIF notes.txt cty.csv

# The words of a command line as readline gives them to a completion: split
# at blanks, a run of COMP_WORDBREAKS characters (= and :) a word of its
# own, an empty last word after a blank.
split_words() {
    local line=$1 word="" kind="" c i breaks=${COMP_WORDBREAKS//[[:space:]]/}
    words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == [[:space:]] ]]; then
            [[ -n $kind ]] && words+=("$word")
            word="" kind=""
        elif [[ $breaks == *"$c"* ]]; then
            if [[ $kind == b ]]; then word+=$c; else
                [[ -n $kind ]] && words+=("$word")
                word=$c kind=b
            fi
        else
            if [[ $kind == w ]]; then word+=$c; else
                [[ -n $kind ]] && words+=("$word")
                word=$c kind=w
            fi
        fi
    done
    if [[ -n $kind ]]; then words+=("$word"); else words+=(""); fi
}

# What Tab offers at the end of "karven ARGS", sorted, one to a line.
offered() {
    local line="$karven $1" words
    split_words "$line"
    COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _karven 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

failures=0
expect() {  # ARGS EXPECTED (words, sorted or not)
    local got want
    got=$(offered "$1")
    want=$(printf '%s\n' $2 | sed '/^$/d' | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL: karven $1<Tab>"
        diff <(echo "$want" | sed '/^$/d') <(echo "$got" | sed '/^$/d') |
            sed -n 's/^< /  missing: /p; s/^> /  not asked for: /p'
        failures=$((failures + 1))
    fi
}

# From every --help, read here on their own: the subcommands, the options
# of the program, and those of each subcommand (with --help and --version).
subcommands=$("$karven" --help | sed -n '/^subcommands/,$p' | awk 'NR > 1 && /^  [a-z]/ { print $1 }')
options=$("$karven" --help | sed '/^subcommands/,$d' | awk '/^  --/ { sub(/\[.*/, "", $1); print $1 }')
[[ -n $subcommands && -n $options ]] || { echo "FAIL: karven --help lists no subcommands or options"; exit 1; }

expect "" "$subcommands"
expect "adif-" "adif-export adif-import"
expect "--" "$options"
expect "--rig-" "--rig-list --rig-model --rig-speed"
for sub in $subcommands; do
    expect "$sub --" "$("$karven" "$sub" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u) --help --version"
done

# Values: files, folders, words.
expect "adif-import " "a.adi b.ADIF qsl"
expect "wsjtx-log --catch-up " "a.adi b.ADIF qsl"
expect "check --log " "a.adi b.ADIF cty.csv notes.txt qsl"
expect "adif-export --cty " "cty.csv qsl"
expect "check --log=n" "notes.txt"
expect "print-pdf " "a.adi b.ADIF cty.csv notes.txt qsl"
expect "--screens " "qsl"
expect "--data=" "qsl"
expect "--printer pdf:" "pdf:qsl/"
expect "--printer p" "pdf:"
expect "--terminal=" "auto kitty sixel text"
expect "--terminal=s" "sixel"
expect "dxcc --by " "band both mode"
expect "print-pdf --paper l" "letter"
# Free values, and nothing after the program's options.
expect "--scale " ""
expect "dxcc --locator " ""
expect "--headless " ""

if ((failures)); then
    echo "$failures completions differ from what the program's --help says"
    exit 1
fi
echo "completion: every --help's subcommands and options, files and folders complete"
