#!/usr/bin/env bash
# Prints the line that opens each benchmark's section of bench/RESULTS.md, below its heading: when
# it ran, on which processor, system and commit, with what else the benchmark names (WHAT: its
# browser or Wine) before the commit and (AFTER: the load average) after it.
# Usage: bench/ran-on.sh [WHAT...] [-- AFTER]
set -euo pipefail

what=""
after=""
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    after="; $2"
    break
  fi
  what+=", $1"
  shift
done
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "Last run $(date -u '+%Y-%m-%d %H:%M UTC') on ${cpu_model:-an unknown processor}," \
  "$(nproc) cores, $(uname -sr)${what}, commit ${commit}${after}."
