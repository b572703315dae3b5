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

# The tmux server below is stopped at the end by its process id, as every
# test script stops what it starts.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/processes.sh"
folder=$(mktemp -d)
sock="karven-completion-$$"
trap 'stop_processes; rm -rf "$folder"' EXIT
trap 'exit 1' INT TERM HUP
cd "$folder" || exit 1
mkdir qsl
touch a.adi b.ADIF notes.txt cty.csv qsl/old.adi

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
expect "--printer pdf:" "qsl/"  # readline puts it in after the colon
expect "--printer pdf:q" "qsl/"
expect "--printer p" "pdf:"
expect "--terminal=" "auto kitty sixel text"
expect "--terminal=s" "sixel"
expect "dxcc --by " "band both mode"
expect "print-pdf --paper l" "letter"
expect "dxcc --confirmed-by lotw,p" "lotw,paper lotw,paper,eqsl"
expect "dxcc --needed C" "CW"
expect "qsl --unconfirmed --band 7" "70cm"
# Free values, and nothing after the program's options.
expect "--scale " ""
expect "dxcc --locator " ""
expect "station --name " ""
expect "--headless " ""
# A subcommand after --data[=DIR].
expect "--data ch" "check"
expect "--data=qsl adif-import " "old.adi"  # the folder the program takes it from
expect "--data=qsl check --log " "old.adi"
expect "--data dxcc --b" "--by"

# The same in bash itself, through readline, in tmux: what Tab makes of
# the line (a word completed is followed by a blank, a folder by /; a #
# typed after Tab shows where the cursor stands).
mkdir "$folder/bin" && ln -s "$karven" "$folder/bin/karven"
cat >"$folder/bashrc" <<RC
PS1='$ '
source /usr/share/bash-completion/bash_completion
source "$completion"
PATH="$folder/bin:\$PATH"
cd "$folder"
RC
tmux -L "$sock" -f /dev/null new-session -d -x 200 -y 10 "bash --noprofile --rcfile '$folder/bashrc' -i"
adopt "$(tmux -L "$sock" -f /dev/null display-message -p '#{pid}')"
typed() {  # LINE EXPECTED: type LINE, Tab and #, wait for EXPECTED on the prompt line
    local shown=""
    tmux -L "$sock" -f /dev/null send-keys C-u "$1" Tab '#'
    for _ in $(seq 50); do
        shown=$(tmux -L "$sock" -f /dev/null capture-pane -p | grep '^\$ ' | tail -n 1)
        [[ $shown == "\$ $2" ]] && return
        sleep 0.1
    done
    echo "FAIL: in bash, $1<Tab> gives \"${shown#\$ }\", not \"$2\""
    failures=$((failures + 1))
}
for _ in $(seq 50); do
    tmux -L "$sock" -f /dev/null capture-pane -p | grep -q '^\$ ' && break
    sleep 0.1
done
typed "karven adif-i" "karven adif-import #"
typed "karven --printer pdf:q" "karven --printer pdf:qsl/#"
typed "karven --data=qsl adif-import o" "karven --data=qsl adif-import old.adi #"
typed "karven --terminal=k" "karven --terminal=kitty #"

if ((failures)); then
    echo "$failures completions differ from what the program's --help says"
    exit 1
fi
echo "completion: every --help's subcommands and options, files and folders complete"
