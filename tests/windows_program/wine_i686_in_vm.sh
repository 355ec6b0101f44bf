#!/usr/bin/env bash
# Runs the 32-bit Windows program's window tests in a small virtual machine, for a kernel that
# runs no 32-bit x86 code (no IA-32 emulation): Debian's own kernel, which does, under QEMU's
# emulator (TCG). Where this kernel runs 32-bit code the tests run on it instead, and this one is
# skipped; it is skipped too where QEMU cannot run.
#
# Usage: wine_i686_in_vm.sh WORK TESTS PREFIX PREFIX_192DPI HELPERS FILTER
#   WORK           a folder of the build tree for the machine's files, kept from one run to the next
#   TESTS          the 32-bit program's test program (an x86_64 Linux program), run inside the machine
#   PREFIX         the Wine prefix those tests were built to use at scale 1
#   PREFIX_192DPI  the one they were built to use at scale 2, its screens at 192 dots per inch
#   HELPERS        the folder of the tests' own 32-bit Windows programs
#   FILTER         the --gtest_filter of the tests to run there
#        wine_i686_in_vm.sh start-up WORK PATH...
#   boots the machine only to check that it sees each PATH, for this script's own test
#   (vm_start_up_test.sh)
#
# MORVANE_TEST_KERNEL_REFUSES_IA32=1 takes the kernel's answer for a refusal of 32-bit code,
# whatever it is: for this script's own test, and to try the machine by hand on a kernel that
# runs 32-bit code. CTest's run of the tests never sets it.
#
# The machine sees this machine's whole file tree, read-only, at the same paths (9p), under a
# memory layer that takes its writes; only WORK/xfer is shared both ways. The folders Wine reads
# most (the 32-bit libraries, Wine, fonts) and the 32-bit prefix are on a read-only disk image,
# as every read over 9p is a round trip out of the machine. Made once and kept in WORK: the
# kernel, taken out of Debian's package (downloaded, not installed), a busybox start-up program,
# the two prefixes and the image (made again when the installed packages change). The first run
# boots the machine twice: once to make the prefixes, by wine_prefix.sh as the tests on this
# kernel make theirs, which go into the image, then for the tests, which so always find the
# prefixes on the image: one made in the memory layer, under a folder of the build tree that this
# machine writes to meanwhile, was once lost there in the middle of the tests.
#
# In the machine: each prefix's Wine server and desktop kept running between the tests, on an
# Xvfb of their own the size of the tests' screens at that prefix's scale, by
# helpers/hold_desktop.exe (tried twice), started before the tests: a program that starts it gives
# it only 10 s, which an emulated machine can exceed. The tests then wait MORVANE_TEST_TIME_SCALE
# times longer than usual for what they wait for.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver32
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
time_scale=15
# Booting takes 5 to 8 s, a new prefix about 40 s, the first window program 20 to 35 s, and
# each window test about 10 to 60 s: a machine still running after this has hung.
machine_time_limit=1200
# Options of Debian's kernel: the modules that reach the files (virtio, 9p, overlay, ext4).
modules=(virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache
  9pnet 9pnet_virtio 9p overlay virtio_blk crc16 crc32c_generic mbcache jbd2 ext4)
# What the image holds: the folders Wine and Xvfb read most, mounted over the shared ones.
image_folders=(usr/lib/i386-linux-gnu usr/lib/wine usr/share/wine usr/share/fonts
  usr/share/fontconfig usr/share/X11 etc/fonts var/cache/fontconfig)

say() { echo "wine_i686_in_vm: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

# The prefixes: the image's folder of each, and its dots per inch (empty: wine_prefix.sh's own,
# 96); their paths, in prefix_paths, are the tests'.
prefix_folders=(prefix prefix-192dpi)
prefix_dots_per_inch=("" 192)

# The machine's /init: mounts the shared files, runs the job in them, and powers off. Given
# morvane_xfer, morvane_prefix and morvane_prefix_192dpi on the kernel's command line, which
# hands them to /init as variables.
write_init() {
  cat <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /lib/mod/order); do insmod /lib/mod/$m.ko || echo "[init] no module $m"; done
mkdir -p /mnt/lower /mnt/rw /mnt/root /mnt/img
o9="trans=virtio,version=9p2000.L,msize=524288"
mount -t 9p -o $o9,ro,cache=loose hostroot /mnt/lower || echo "[init] no shared root"
mount -t tmpfs -o size=1800m,mode=755 tmpfs /mnt/rw
mkdir -p /mnt/rw/upper /mnt/rw/work
mount -t overlay overlay -o lowerdir=/mnt/lower,upperdir=/mnt/rw/upper,workdir=/mnt/rw/work \
  /mnt/root || echo "[init] no overlay"
r=/mnt/root
mount -t proc proc $r/proc
mount -t sysfs sys $r/sys
mount -t devtmpfs dev $r/dev
mkdir -p $r/dev/pts $r/dev/shm
mount -t devpts -o newinstance,ptmxmode=0666 devpts $r/dev/pts
mount -t tmpfs -o mode=1777 tmpfs $r/dev/shm
mount -t tmpfs -o mode=755 tmpfs $r/run
# The host's /tmp stays in sight, as every folder does, under the memory layer that takes the
# machine's writes: a build tree may lie in it (a clone made with mktemp). Only the files there
# that name the host's own servers are taken out of the machine's sight: X displays' locks and
# sockets, and Wine's servers' folders.
rm -rf $r/tmp/.X11-unix $r/tmp/.X*-lock $r/tmp/.wine-*
mount -t 9p -o $o9,cache=none xfer $r$morvane_xfer || echo "[init] no shared folder"
mount -t ext4 -o ro,noload /dev/vda /mnt/img || echo "[init] no image"
for d in $(cat /mnt/img/folders); do mount --bind /mnt/img/$d $r/$d; done
# A prefix on the image, at PATH under a memory layer of its own.
mount_prefix() {
  [ -d /mnt/img/$1 ] || return 0
  rm -rf $r$2
  mkdir -p $r$2 /mnt/rw/$1-upper /mnt/rw/$1-work
  mount -t overlay overlay -o lowerdir=/mnt/img/$1,upperdir=/mnt/rw/$1-upper,workdir=/mnt/rw/$1-work \
    $r$2 || echo "[init] no $1"
}
mount_prefix prefix $morvane_prefix
mount_prefix prefix-192dpi $morvane_prefix_192dpi
ip link set lo up
echo "[init] job starts at $(cut -d' ' -f1 /proc/uptime) s"
chroot $r /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
  LANG=C.UTF-8 /bin/sh $morvane_xfer/job
echo $? > $r$morvane_xfer/rc
sync
poweroff -f
EOF
}

# Kernel and start-up program, from the kernel package linux-image-amd64 now depends on.
prepare_boot() {
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }') ||
    true
  if [ -z "$package" ]; then
    [ -f "$work/kernel.package" ] || fail "apt knows no linux-image-amd64 to take a kernel from"
    package=$(cat "$work/kernel.package")
  fi
  if [ "$(cat "$work/kernel.package" 2>/dev/null)" != "$package" ]; then
    say "taking the kernel out of $package"
    rm -rf "$work/kernel" "$work/kernel.package" "$work/initrd.cpio"
    mkdir -p "$work/kernel/deb"
    (cd "$work/kernel/deb" && apt-get download -qq "$package") ||
      fail "apt-get download $package failed"
    dpkg-deb -x "$work"/kernel/deb/*.deb "$work/kernel/files"
    mkdir -p "$work/kernel/modules"
    local m
    for m in "${modules[@]}"; do
      cp "$(find "$work/kernel/files/lib/modules" -name "$m.ko" | head -1)" "$work/kernel/modules/" ||
        fail "$package has no module $m"
    done
    cp "$work"/kernel/files/boot/vmlinuz-* "$work/kernel/vmlinuz"
    rm -rf "$work/kernel/deb" "$work/kernel/files"
    echo "$package" >"$work/kernel.package"
  fi
  if [ ! -f "$work/initrd.cpio" ] || ! write_init | cmp -s - "$work/init"; then
    local root="$work/initrd"
    rm -rf "$root"
    mkdir -p "$root/bin" "$root/lib/mod" "$root/proc" "$root/sys" "$root/dev" "$root/mnt"
    cp /bin/busybox "$root/bin/"
    ! ldd /bin/busybox >/dev/null 2>&1 || fail "/bin/busybox is not busybox-static's"
    cp "$work"/kernel/modules/*.ko "$root/lib/mod/"
    printf '%s\n' "${modules[@]}" >"$root/lib/mod/order"
    write_init >"$root/init"
    chmod 755 "$root/init"
    (cd "$root" && find . | busybox cpio -o -H newc --quiet) >"$work/initrd.cpio"
    write_init >"$work/init"
    rm -rf "$root"
  fi
}

# The prefix made in the machine belongs to the Wine that made it.
wine_version() { dpkg-query -W -f='${Version}' wine32:i386; }

# The image: the installed packages' files, and each prefix once there is one.
prepare_image() {
  local name key prefixes=""
  for name in "${prefix_folders[@]}"; do
    if [ -f "$work/xfer/$name.tar" ]; then
      rm -rf "${work:?}/$name"
      mkdir -p "$work/$name"
      tar -C "$work/$name" -xf "$work/xfer/$name.tar"
      wine_version >"$work/$name.wine"
      rm "$work/xfer/$name.tar"
    fi
    if [ -d "$work/$name" ] && [ "$(cat "$work/$name.wine" 2>/dev/null)" != "$(wine_version)" ]; then
      rm -rf "${work:?}/$name" "$work/$name.wine"
    fi
    if [ -d "$work/$name" ]; then
      prefixes+=" $name"
    fi
  done
  key=$({
    dpkg-query -W -f='${Package}:${Architecture} ${Version}\n'
    echo "prefixes:$prefixes"
    for name in $prefixes; do cat "$work/$name.wine"; done
  } | md5sum)
  [ -f "$work/image.ext4" ] && [ "$(cat "$work/image.key" 2>/dev/null)" = "$key" ] && return
  say "making the image of Wine's folders${prefixes:+ and the prefixes}$prefixes"
  local stage="$work/image" d
  rm -rf "$stage" "$work/image.ext4" "$work/image.key"
  for d in "${image_folders[@]}"; do
    [ -d "/$d" ] || continue
    mkdir -p "$stage/$(dirname "$d")"
    # Hard links where the build tree shares the file system: no copy at all.
    cp -al "/$d" "$stage/$d" 2>/dev/null || cp -a "/$d" "$stage/$d"
    echo "$d" >>"$stage/folders"
  done
  for name in $prefixes; do
    cp -al "$work/$name" "$stage/$name" 2>/dev/null || cp -a "$work/$name" "$stage/$name"
  done
  local size
  size=$(($(du -sm "$stage" | cut -f1) * 5 / 4 + 64))
  mke2fs -q -t ext4 -O ^metadata_csum,^has_journal -E root_owner=0:0 -d "$stage" \
    "$work/image.ext4" "${size}M" || fail "mke2fs could not make the image"
  rm -rf "$stage"
  echo "$key" >"$work/image.key"
}

# In the machine: the job the start-up program runs, as root in the shared files.
run_in_machine() {
  local xfer="$work/xfer"
  mark() { echo "$(cut -d' ' -f1 /proc/uptime) $*" >>"$xfer/times"; }
  mark "job starts"
  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local i made=0
  for i in "${!prefix_folders[@]}"; do
    [ -f "${prefix_paths[i]}/system.reg" ] && continue
    "$here/wine_prefix.sh" create "${prefix_paths[i]}" "$wine" win32 "${prefix_dots_per_inch[i]}" \
      >>"$xfer/wine.log" 2>&1
    tar -C "${prefix_paths[i]}" -cf "$xfer/${prefix_folders[i]}.tar" .
    mark "${prefix_folders[i]} made"
    made=1
  done
  [ $made = 0 ] || return 0
  # Wine's desktop takes its monitors from the display it starts on, and makes no window larger
  # than they are: the tests' screens, 1280 x 1024 times the scale (on 1024 x 768, the window at
  # scale 2 had a client area of 1032 x 739).
  hold_desktop 90 1280x1024 "$prefix"
  hold_desktop 91 2560x2048 "$prefix_at_scale_2"
  local status=0
  MORVANE_TEST_TIME_SCALE=$time_scale "$tests" --gtest_filter="$filter" >"$xfer/gtest.log" 2>&1 ||
    status=$?
  mark "tests done"
  for i in "${!prefix_paths[@]}"; do
    WINEPREFIX=${prefix_paths[i]} "$wineserver" --kill || true
  done
  return $status
}

# In the machine: Wine's desktop of the prefix HELD kept running on an Xvfb :DISPLAY of SIZE.
hold_desktop() {
  local display=$1 size=$2 held=$3 out=/tmp/hold_desktop-$1.out attempt holder
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >>"$work/xfer/xvfb.log" 2>&1 &
  while [ ! -S "/tmp/.X11-unix/X$display" ]; do sleep 0.1; done
  for attempt in 1 2; do
    DISPLAY=":$display" WINEPREFIX=$held "$wine" "$helpers/hold_desktop.exe" >"$out" \
      2>>"$work/xfer/wine.log" &
    holder=$!
    while kill -0 $holder 2>/dev/null && ! grep -q ready "$out"; do sleep 0.5; done
    if grep -q ready "$out"; then
      mark "desktop of $(basename "$held") started, try $attempt"
      return
    fi
    mark "desktop of $(basename "$held") not started, try $attempt"
  done
}

# In the machine, for a start-up check: each PATH that the machine does not see, in
# XFER/start-up.log; fails if there is one.
check_in_machine() {
  local xfer=$1 path status=0
  shift
  for path in "$@"; do
    [ -e "$path" ] || {
      echo "the machine does not see $path"
      status=1
    }
  done >"$xfer/start-up.log"
  return $status
}

case "${1:-}" in
  machine)
    shift
    work=$1 tests=$2 prefix=$3 prefix_at_scale_2=$4 helpers=$5 filter=$6
    prefix_paths=("$prefix" "$prefix_at_scale_2")
    run_in_machine
    exit
    ;;
  machine-sees)
    shift
    check_in_machine "$@"
    exit
    ;;
  start-up)
    [ $# -ge 3 ] || fail "usage: wine_i686_in_vm.sh start-up WORK PATH..."
    work=$(realpath -m "$2") prefix="" prefix_at_scale_2=""
    shift 2
    job=(machine-sees "$work/xfer" "$@")
    ;;
  *)
    [ $# -eq 6 ] || fail "usage: wine_i686_in_vm.sh WORK TESTS PREFIX PREFIX_192DPI HELPERS FILTER"
    work=$(realpath -m "$1") tests=$(realpath "$2") prefix=$(realpath -m "$3")
    prefix_at_scale_2=$(realpath -m "$4") helpers=$(realpath "$5") filter=$6
    job=(machine "$work" "$tests" "$prefix" "$prefix_at_scale_2" "$helpers" "$filter")
    ;;
esac

# Only the kernel's refusal of the file's format sends the tests into a machine.
if [ "${MORVANE_TEST_KERNEL_REFUSES_IA32:-}" = 1 ]; then
  said="Exec format error, as MORVANE_TEST_KERNEL_REFUSES_IA32=1 has it"
elif said=$("$wine" --version 2>&1 >/dev/null); then
  echo "this kernel runs 32-bit x86 code: the 32-bit program's tests run on it, as wine_i686.*"
  exit 77
fi
[[ $said == *"Exec format error"* ]] || fail "$wine --version failed: $said"
qemu=$(command -v qemu-system-x86_64) || {
  echo "no qemu-system-x86_64 to run the 32-bit program's tests in (package qemu-system-x86)"
  exit 77
}
if ! said=$("$qemu" -version 2>&1); then
  echo "qemu-system-x86_64 cannot run here: $said"
  exit 77
fi

started=$(date +%s)
mkdir -p "$work/xfer"
prepare_boot
prepare_image
prepared=$(date +%s)

# Boots the machine, which runs its job and powers off; QEMU's status in machine_status.
run_machine() {
  rm -f "$work"/xfer/*
  {
    printf 'exec %q' "$(realpath "$0")"
    printf ' %q' "${job[@]}"
    echo
  } >"$work/xfer/job"
  machine_status=0
  # Nehalem: QEMU's "max" offers SMAP, at which every 32-bit Wine process is killed, and ERMS,
  # which makes the kernel copy memory byte by byte under TCG. One processor, emulated by one
  # thread: two were slower on a busy two-core host.
  timeout -k 10 "$machine_time_limit" "$qemu" -machine q35 -accel tcg,thread=single -cpu Nehalem \
    -smp 1 -m 2048 -kernel "$work/kernel/vmlinuz" -initrd "$work/initrd.cpio" \
    -append "console=ttyS0 quiet loglevel=3 mitigations=off tsc=reliable panic=-1 \
morvane_xfer=$work/xfer morvane_prefix=$prefix morvane_prefix_192dpi=$prefix_at_scale_2" \
    -display none -serial stdio -monitor none -no-reboot -nodefaults \
    -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
    -fsdev local,id=xfer,path="$work/xfer",security_model=none \
    -device virtio-9p-pci,fsdev=xfer,mount_tag=xfer \
    -drive file="$work/image.ext4",if=virtio,format=raw,readonly=on \
    </dev/null >"$work/console.log" 2>&1 || machine_status=$?
}

run_machine
if [ "${job[0]}" = machine-sees ]; then
  cat "$work/xfer/start-up.log" 2>/dev/null || true
  [ "$(cat "$work/xfer/rc" 2>/dev/null)" = 0 ] && {
    echo "the machine started and saw every path given, in $(($(date +%s) - prepared)) s"
    exit 0
  }
  tail -n 60 "$work/console.log"
  fail "the machine did not start, or did not see every path (QEMU status $machine_status)"
fi
if compgen -G "$work/xfer/prefix*.tar" >/dev/null && [ "$(cat "$work/xfer/rc" 2>/dev/null)" = 0 ]; then
  say "the prefixes are made; the tests run on them from the image"
  sed 's/^/  /' "$work/xfer/times" >&2
  prepare_image
  run_machine
fi
finished=$(date +%s)

echo "preparing: $((prepared - started)) s; machine: $((finished - prepared)) s; \
load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "in the machine (seconds since it started):"
sed 's/^/  /' "$work/xfer/times" 2>/dev/null || true
cat "$work/xfer/gtest.log" 2>/dev/null || true
show_logs() {
  local log
  for log in "$work/console.log" "$work"/xfer/*.log; do
    if [ ! -f "$log" ] || [ "$log" = "$work/xfer/gtest.log" ]; then
      continue
    fi
    echo "--- $(basename "$log"):"
    tail -n 60 "$log"
  done
}
if [ "$machine_status" -eq 124 ] || [ "$machine_status" -eq 137 ]; then
  show_logs
  fail "the machine did not power off within $machine_time_limit s"
fi
if [ ! -f "$work/xfer/rc" ]; then
  show_logs
  fail "the machine ended (QEMU status $machine_status) before its job did"
fi
status=$(cat "$work/xfer/rc")
if [ "$status" -ne 0 ]; then
  show_logs
  fail "the tests failed in the machine (status $status)"
fi
