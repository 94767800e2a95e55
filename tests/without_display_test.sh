#!/bin/sh
# The program started with no desktop to show its window on says so in one
# line and ends with a failure, with nothing set and with a display that
# cannot be reached.
# Usage: without_display_test.sh PROGRAM
program=$1
failures=0
check() {  # check WHAT WANT ENV...: runs the program under ENV, wants one line holding WANT
    what=$1 want=$2
    shift 2
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" 2>&1 >/dev/null)
    status=$?
    lines=$(printf '%s\n' "$err" | grep -c .)
    if [ "$status" -ne 0 ] && [ "$lines" -eq 1 ] && printf '%s' "$err" | grep -qF "$want"; then
        echo "ok: $what: $err"
    else
        echo "FAIL: $what: exit $status, $lines lines:"
        printf '%s\n' "$err"
        failures=$((failures + 1))
    fi
}
check "nothing set" "没有图形桌面（DISPLAY 和 WAYLAND_DISPLAY 都未设置）" XDG_RUNTIME_DIR=/nonexistent
check "a display nobody serves" "无法连接图形桌面（DISPLAY=:7391）" DISPLAY=:7391
[ "$failures" -eq 0 ]
