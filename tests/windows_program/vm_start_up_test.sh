#!/usr/bin/env bash
# The 32-bit program's virtual machine starts from a tree under /tmp, as a clone made with mktemp
# is, and sees it there: the script itself, the test program, the helpers and the prefix's
# folder, and its shared folder in the tree. The kernel's refusal of 32-bit code is taken as
# given, so that the machine is checked on any kernel.
#
# Usage: vm_start_up_test.sh SCRIPT KEEP
#   SCRIPT  wine_i686_in_vm.sh, copied into the tree and run from there
#   KEEP    a folder of the build tree where the machine's kernel (a 70 MB download) is kept from
#           one run to the next
set -euo pipefail

script=$1 keep=$2
tree=$(mktemp -d /tmp/morvane-vm-start-up.XXXXXX)
trap 'rm -rf "$tree"' EXIT
# Open to apt's own user, which downloads the kernel into it when none is kept.
chmod 755 "$tree"

# Laid out as a clone with its build tree.
mkdir -p "$tree/tests/windows_program" "$tree/build/tests/windows_program/helpers-i686" \
  "$tree/build/tests/windows_program/wine-prefix-i686"
cp "$script" "$tree/tests/windows_program/"
built=$tree/build/tests/windows_program
touch "$built/morvane_wine_tests_i686" "$built/helpers-i686/hold_desktop.exe"
work=$built/i686-vm
mkdir -p "$work"
if [ -f "$keep/kernel.package" ]; then
  cp -a "$keep/kernel" "$keep/kernel.package" "$work/"
fi

status=0
MORVANE_TEST_KERNEL_REFUSES_IA32=1 "$tree/tests/windows_program/wine_i686_in_vm.sh" start-up \
  "$work" "$tree/tests/windows_program/wine_i686_in_vm.sh" "$built/morvane_wine_tests_i686" \
  "$built/helpers-i686/hold_desktop.exe" "$built/wine-prefix-i686" || status=$?

if [ -f "$work/kernel.package" ]; then
  rm -rf "$keep"
  mkdir -p "$keep"
  cp -a "$work/kernel" "$work/kernel.package" "$keep/"
fi
exit $status
