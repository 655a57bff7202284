# bash completion for umbrctl: commands, options and field names.
_umbrctl() {
    local cur prev words cword
    _init_completion -n = || return

    local commands="show get set copy check export import lock reset"
    local node="sysop-name bbs-name door-type door-path multinode daemon time-limit sysop-keys delay com-port alt-comm-io wfc modem-answer modem-init reserved"
    local game="bp-formula stat-bar mana-recovery mana-recovery-temple mana-recovery-same-alignment mana-recovery-opposite-alignment mana-recovery-own-god hp-recovery reserved"
    local maint="heal-everything filler-1 reserved filler-2"

    # The command and where its arguments start, past -C DIR.
    local i cmd="" at=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -C) ((i++)) ;;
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

    local fields=$node
    case ${words[at + 1]} in
        game) fields=$game ;;
        maint) fields=$maint ;;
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
            elif ((n == 2)); then COMPREPLY=($(compgen -W "$fields" -- "$cur")); fi ;;
        set | copy)
            # copy FROM NODES, then the assignments as set takes them
            if [[ $cmd == copy ]] && ((n == 1)); then
                COMPREPLY=($(compgen -W "--help" -- "$cur"))
            elif [[ $cmd == copy ]] && ((n == 2)); then
                COMPREPLY=($(compgen -W "all" -- "$cur"))
            elif ((n == 1)); then
                COMPREPLY=($(compgen -W "game maint all" -- "$cur"))
            elif [[ $cur == door-type=* ]]; then
                COMPREPLY=($(compgen -W "door.sys doorfile.sr local internal" -- "${cur#*=}"))
            elif [[ $cur == *=* ]]; then
                COMPREPLY=()
            else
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
    esac
}
complete -F _umbrctl umbrctl
