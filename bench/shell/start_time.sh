#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start time of kelvanto to a usable window on a virtual X display.
# Usage: bench/shell/start_time.sh [build dir]   (default: build)
set -euo pipefail
build="${1:-build}"
exec xvfb-run -a "$build/bin/bench_kelvanto_start"
