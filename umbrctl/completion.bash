# bash completion for umbrctl: commands, options and field names. The
# field names and door types come from umbrctl itself (the command being
# completed, $1), so that they follow its field table.
_umbrctl() {
    local cur prev words cword
    _init_completion -n = || return

    local commands="show get set copy check export import lock reset forget log undo"

    # The command and where its arguments start, past -C DIR.
    local i cmd="" at=0 dir=.
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -C) ((i++)); dir=${words[i]} ;;
            -*) ;;
            *) cmd=${words[i]}; at=$i; break ;;
        esac
    done

    if [[ $prev == -C || $prev == --backup ]]; then
        _filedir -d
        return
    fi
    if [[ -z $cmd ]]; then
        COMPREPLY=($(compgen -W "$commands -C -v --help --version" -- "$cur"))
        return
    fi

    local kind=node fields
    case ${words[at + 1]} in
        game | maint) kind=${words[at + 1]} ;;
    esac
    local n=$((cword - at))  # which argument of the command
    case $cmd in
        show)
            COMPREPLY=($(compgen -W "all --json --help" -- "$cur")) ;;
        export)
            COMPREPLY=($(compgen -W "all --help" -- "$cur")) ;;
        check)
            COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
        get)
            if ((n == 1)); then COMPREPLY=($(compgen -W "game maint all" -- "$cur"))
            elif ((n == 2)); then
                fields=$("$1" --list-names="$kind" 2>/dev/null)
                COMPREPLY=($(compgen -W "$fields" -- "$cur"))
            fi ;;
        set | copy)
            # copy FROM NODES, then the assignments as set takes them
            if [[ $cmd == copy ]] && ((n == 1)); then
                COMPREPLY=($(compgen -W "--help" -- "$cur"))
            elif [[ $cmd == copy ]] && ((n == 2)); then
                COMPREPLY=($(compgen -W "all" -- "$cur"))
            elif ((n == 1)); then
                COMPREPLY=($(compgen -W "game maint all" -- "$cur"))
            elif [[ $cur == door-type=* ]]; then
                COMPREPLY=($(compgen -W "$("$1" --list-names=door-types 2>/dev/null)" -- "${cur#*=}"))
            elif [[ $cur == *=* ]]; then
                COMPREPLY=()
            else
                fields=$("$1" --list-names="$kind" 2>/dev/null)
                COMPREPLY=($(compgen -S = -W "$fields" -- "$cur"))
                compopt -o nospace
            fi ;;
        import)
            if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "--dry-run --help" -- "$cur"))
            else _filedir toml; fi ;;
        reset)
            COMPREPLY=($(compgen -W "--dry-run --yes --backup --help" -- "$cur")) ;;
        lock)
            COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
        forget)
            # the numbers of the resets kept in the directory
            local kept=$(cd -- "$dir/.umbrsetup" 2>/dev/null && compgen -d -- reset-)
            COMPREPLY=($(compgen -W "${kept//reset-/} --help" -- "$cur")) ;;
        log)
            if [[ $prev == --field ]]; then
                fields=$(for k in node game maint; do "$1" --list-names=$k 2>/dev/null; done)
                COMPREPLY=($(compgen -W "$fields" -- "$cur"))
            elif [[ $prev == --since || $prev == -n ]]; then
                COMPREPLY=()
            else
                COMPREPLY=($(compgen -W "game maint lock reset all --field --since -n --json --help" -- "$cur"))
            fi ;;
        undo)
            COMPREPLY=($(compgen -W "--dry-run --help" -- "$cur")) ;;
    esac
}
complete -F _umbrctl umbrctl
