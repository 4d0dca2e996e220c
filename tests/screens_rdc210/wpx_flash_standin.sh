#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in for the flashing program in tests: records its arguments beside itself, one a
# line, and talks on both outputs with pauses, as the real one does while it works. A
# file "hang" beside it makes it hang for that many seconds.
dir=$(dirname "$0")
: > "$dir/args.txt"
for a in "$@"; do printf '%s\n' "$a" >> "$dir/args.txt"; done
echo "Connecting to $1"
sleep 0.4
echo "Erasing flash" >&2
sleep 0.4
echo "Programming done"
if [ -f "$dir/hang" ]; then exec sleep "$(cat "$dir/hang")"; fi
exit 0
