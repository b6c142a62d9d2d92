#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the program's desktop entry with desktop-file-validate, which
# reports errors and also hints; any output at all counts as a failure, so
# that a warning does not pass unnoticed. Skips (exit 77) when the tool is
# missing: it comes with the desktop-file-utils package.
entry="$1"
if [ -z "$entry" ] || [ ! -f "$entry" ]; then
    echo "desktopentry: no desktop entry at '$entry'"
    exit 1
fi
if ! command -v desktop-file-validate >/dev/null 2>&1; then
    echo "desktopentry: skipped, desktop-file-validate is not installed (package desktop-file-utils)"
    exit 77
fi
report=$(desktop-file-validate "$entry" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$report" ]; then
    echo "$report"
    echo "desktopentry: $entry is not a valid desktop entry"
    exit 1
fi
echo "desktopentry: $entry is valid"
