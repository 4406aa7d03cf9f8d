# bash completion for orvalis-cli                                        -*- shell-script -*-
# Completes the subcommands, their options, the words of options that take one from a list,
# and folders and files where those are expected. The option lists follow
# `orvalis-cli COMMAND --help`; the test command checks that they still do.

_orvalis_cli_commands="kpath kpoints info plot csv"

# The options of subcommand $1.
_orvalis_cli_options() {
    local lattice="--lattice --a --b --c --alpha --beta --gamma --points --skip"
    lattice+=" --structure --symprec --density"
    local window="--emin --emax --eres"
    local view="--kaxis --dos-mode --sigma --spin --project"
    local load="--dos-folder --zero"
    case $1 in
        kpath) echo "$lattice --json --help" ;;
        kpoints) echo "--out $lattice --help" ;;
        info) echo "$window $load --json --help" ;;
        plot) echo "--out --format --dpi $window --ymax --dos --bands --size $view --panels $load --help" ;;
        csv) echo "--out --csv-layout $window $view $load --help" ;;
    esac
}

# The options that take no value.
_orvalis_cli_flags="--json --help"

# Completes the value of option $2 of subcommand $1, the word so far being $3.
_orvalis_cli_value() {
    local words=""
    case $2 in
        --lattice) words="cP cF cI hP hR tP tI oP oS oF oI mP mS aP" ;;
        --dos) words="total elemental orbital" ;;
        --bands) words="plain elemental orbital project fat" ;;
        --kaxis) words="counts distance" ;;
        --dos-mode) words="histogram smeared vasp" ;;
        --zero) words="vbm efermi" ;;
        --csv-layout) words="columns tidy" ;;
        --dos-folder)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$3")
            return
            ;;
        --spin) words="both up down" ;;
        --panels) words="both bands dos" ;;
        --format) words="png pdf eps svg" ;;
        --structure)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$3")
            return
            ;;
        --out)
            compopt -o filenames 2>/dev/null
            if [[ $1 == kpoints ]]; then
                mapfile -t COMPREPLY < <(compgen -d -- "$3")
            else
                mapfile -t COMPREPLY < <(compgen -f -- "$3")
            fi
            return
            ;;
    esac
    # Numbers and index lists have nothing to offer.
    [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W "$words" -- "$3")
}

_orvalis_cli() {
    COMPREPLY=()
    local cword=$COMP_CWORD
    local cur=${COMP_WORDS[cword]} prev="" option=""
    ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$_orvalis_cli_commands --help --version" -- "$cur")
        return
    fi
    local cmd=${COMP_WORDS[1]}
    local options
    options=$(_orvalis_cli_options "$cmd")
    [[ -z $options ]] && return

    # The value of an option: "--dos el", or "--dos=el", which bash splits into "--dos" "=" "el"
    # (or leaves whole when "=" is not a word break).
    if [[ $cur == "=" ]]; then
        option=$prev
        cur=""
    elif [[ $prev == "=" ]] && ((cword > 2)); then
        option=${COMP_WORDS[cword - 2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
        _orvalis_cli_value "$cmd" "$option" "$cur"
        COMPREPLY=("${COMPREPLY[@]/#/$option=}")
        return
    elif [[ $prev == --* && " $options " == *" $prev "* && " $_orvalis_cli_flags " != *" $prev "* ]]; then
        option=$prev
    fi
    if [[ -n $option ]]; then
        _orvalis_cli_value "$cmd" "$option" "$cur"
        return
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ $cmd == info || $cmd == plot || $cmd == csv ]]; then
        # The calculation folder.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    fi
} &&
    complete -F _orvalis_cli orvalis-cli
