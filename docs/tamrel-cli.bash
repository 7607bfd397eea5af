# Bash completion for tamrel-cli: its options, the values that can be offered, WAV files and
# folders as operands. Installed as share/bash-completion/completions/tamrel-cli.
# SPDX-License-Identifier: GPL-3.0-or-later

_tamrel_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    local word
    COMPREPLY=()

    # --option=value completes the value as the option's next word would; readline usually
    # makes "=" a word of its own.
    if [[ $prev == = && COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    elif [[ $prev == -[!-]* && ${#prev} -gt 2 ]]; then
        prev=-${prev: -1} # a cluster such as -yqn takes the value of its last letter
    fi
    case $prev in
        -n | --passes)
            COMPREPLY=($(compgen -W $'1\n2\n3' -- "$cur"))
            return
            ;;
        --fill)
            COMPREPLY=($(compgen -W $'model\nline' -- "$cur"))
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "$(nproc 2>/dev/null || echo 1)" -- "$cur"))
            return
            ;;
        --pass1 | --pass2 | --pass3 | --preset)
            return
            ;;
        -o | --output-dir | --temp-dir)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --labels | --revert | --repair)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
    esac

    # After "--" every word is a name.
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && break
    done
    if [[ $cur == -* && $word != -- ]]; then
        COMPREPLY=($(compgen -W $'--passes\n--pass1\n--pass2\n--pass3\n--preset\n--window-defaults\n--keep-chunks\n--list-presets
--thumps\n--crackle\n--temp-dir\n--yes\n--quiet\n--json\n--labels\n--revert\n--repair\n--fill\n--output-dir\n--jobs\n--help\n--version
-n\n-y\n-q\n-o\n-j\n-h' -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.[wW][aA][vV]' -- "$cur") $(compgen -d -- "$cur"))
}

complete -F _tamrel_cli tamrel-cli
