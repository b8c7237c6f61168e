#!/usr/bin/env bash
# A test program started by hand, as a developer does: from an unrelated folder, without
# VANTREEL_SOURCE_DIR and TEST_TMPDIR, and with a python3 first on the PATH that has no numpy (as a
# version manager's shim may). Its tests that read fixtures and run python3 with numpy pass, and
# its scratch folder is gone afterwards. Then the children a failing or crashing test started end
# with it.
#   check_run_by_hand.sh AUDIO_TESTS FILTER KERNEL_TESTS
set -uo pipefail
program=$1 filter=$2 probes=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/shim" "$work/elsewhere"
printf '#!/bin/sh\necho "No module named numpy" >&2\nexit 1\n' >"$work/shim/python3"
chmod +x "$work/shim/python3"
fail=0

cd "$work/elsewhere"
if ! env -u VANTREEL_SOURCE_DIR -u TEST_TMPDIR TMPDIR="$work/tmp" PATH="$work/shim:$PATH" \
    "$program" --gtest_filter="$filter" >"$work/out" 2>&1; then
    cat "$work/out"
    echo "FAIL: the program started by hand failed"
    fail=1
fi
if grep -q "0 tests" "$work/out"; then
    echo "FAIL: the filter ran no test"
    fail=1
fi
if [ -n "$(ls -A "$work/tmp")" ]; then
    echo "FAIL: the scratch folder stayed: $(ls -A "$work/tmp")"
    fail=1
fi
if [ -n "$(ls -A "$work/elsewhere")" ]; then
    echo "FAIL: files were written into the working folder: $(ls -A "$work/elsewhere")"
    fail=1
fi

for probe in FailedAssertionLeavesNoChild CrashLeavesNoChild; do
    env -u TEST_TMPDIR TMPDIR="$work/tmp" "$probes" --gtest_also_run_disabled_tests \
        --gtest_filter="TestChildrenProbe.DISABLED_$probe" >"$work/probe" 2>&1
    child=$(sed -n 's/^child \([0-9]*\)$/\1/p' "$work/probe")
    if [ -z "$child" ]; then
        cat "$work/probe"
        echo "FAIL: $probe started no child"
        fail=1
        continue
    fi
    # A crashed program's child was told to end; it may take a moment.
    for _ in $(seq 100); do
        [ -d "/proc/$child" ] && [ "$(cut -d' ' -f3 "/proc/$child/stat" 2>/dev/null)" != Z ] || break
        sleep 0.1
    done
    if [ -d "/proc/$child" ] && [ "$(cut -d' ' -f3 "/proc/$child/stat" 2>/dev/null)" != Z ]; then
        echo "FAIL: $probe left its child $child running"
        kill "$child"
        fail=1
    fi
done
exit $fail
