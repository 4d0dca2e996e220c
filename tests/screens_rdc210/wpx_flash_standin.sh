#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in for the flashing program in tests: records its arguments beside itself, one a
# line, and talks on both outputs with pauses, as the real one does while it works.
# Files beside it change what it does:
#   hang          hang for that many seconds
#   fail          fail with exit code 1 after its output
#   flash-target  the simulator's --flash-file: the controller at -nodeid then runs the
#                 version the package names in its line "version=MAJOR.MINOR"
dir=$(dirname "$0")
: > "$dir/args.txt"
for a in "$@"; do printf '%s\n' "$a" >> "$dir/args.txt"; done
echo "Connecting to $1"
sleep 0.4
echo "Erasing flash" >&2
sleep 0.4
if [ -f "$dir/fail" ]; then
  echo "No answer from the boot loader" >&2
  exit 1
fi
echo "Programming done"
if [ -f "$dir/hang" ]; then exec sleep "$(cat "$dir/hang")"; fi
if [ -f "$dir/flash-target" ]; then
  node=""
  prev=""
  for a in "$@"; do
    if [ "$prev" = "-nodeid" ]; then node=$a; fi
    prev=$a
    package=$a
  done
  version=$(sed -n 's/^version=\([0-9]*\.[0-9]*\).*/\1/p' "$package" | head -n 1)
  if [ -n "$node" ] && [ -n "$version" ]; then
    target=$(cat "$dir/flash-target")
    printf '%s=%s\n' "$node" "$version" > "$target.part" && mv "$target.part" "$target"
  fi
fi
exit 0
