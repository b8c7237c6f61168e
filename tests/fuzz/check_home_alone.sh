#!/usr/bin/env bash
# The fuzz targets started by hand, as a developer replays a finding, in a home that holds the
# program's data (settings, window states, a log): each runs its seeds once, and afterwards that
# data is as it was, byte for byte, with nothing added; the windows the targets open, the settings
# and caches they write stay in a home of their own.
#   check_home_alone.sh TARGET=SEEDS...
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.local/share/Quorvane/Fetchkin" "$home/.local/state/Quorvane/Logs" "$home/.cache/Quorvane/tmp" \
    "$home/.config"
printf 'mine' >"$home/.local/share/Quorvane/Window_fuzz.winstate"
printf 'mine' >"$home/.local/share/Quorvane/Window_host.winstate"
printf '<Settings Mine="1"/>' >"$home/.local/share/Quorvane/Fetchkin/settings.xml"
printf 'my log\n' >"$home/.local/state/Quorvane/Logs/log.txt"
cp -a "$home" "$work/before"
# Every entry with its type, mode, size and time of change.
listing() { (cd "$1" && find . -printf '%p %y %m %s %T@ %l\n' | sort); }
listing "$home" >"$work/before.txt"
fail=0
for run in "$@"; do
    target=${run%%=*} seeds=${run#*=}
    # The user's own environment: HOME set, the XDG folders at their defaults below it.
    if ! (cd "$work" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
        -u XDG_RUNTIME_DIR HOME="$home" "$target" "$seeds"/* >"$work/out" 2>&1); then
        tail -n 20 "$work/out"
        echo "FAIL: $(basename "$target") failed on its seeds"
        fail=1
    fi
    listing "$home" >"$work/after.txt"
    if ! diff -r "$work/before" "$home" >"$work/diff" 2>&1 || ! cmp -s "$work/before.txt" "$work/after.txt"; then
        cat "$work/diff"
        diff "$work/before.txt" "$work/after.txt"
        echo "FAIL: $(basename "$target") changed the home it was started in"
        fail=1
        rm -rf "$home" && cp -a "$work/before" "$home"
    fi
done
exit $fail
