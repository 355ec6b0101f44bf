# shellcheck shell=bash
# Sourced by the Windows packaging tests: the least a file needs to pass for a Windows program.

# Writes to $2 a DOS header whose e_lfanew (offset 60) points at a PE signature at 128 with
# machine $1.
pe_program() {
  local machine=$1 out=$2
  {
    printf 'MZ'
    head -c 58 /dev/zero
    printf '\x80\x00\x00\x00'
    head -c 64 /dev/zero
    printf '%b' "PE\\x00\\x00$machine"
    head -c 122 /dev/zero
  } >"$out"
}
