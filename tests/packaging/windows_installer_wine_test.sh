#!/usr/bin/env bash
# The Windows installer as a user meets it, under 64-bit Wine's own msiexec in a fresh prefix:
# a silent install for the user alone (files, Start menu shortcut, the uninstall entry), the
# installed program started, the same version installed again, a desktop shortcut when asked
# for, an upgrade from an older version in place, an install for every user, and silent uninstalls that leave the prefix as it was. Ends on
# a table of every check.
# The installer that ships holds the 32-bit program; where the kernel runs no 32-bit x86 code,
# the program that starts is the 64-bit one, from an installer made by the same script.
# The installed program's window is read by the Wine window tests of the 64-bit program,
# VIEWER_TESTS, told to start it from where the installer put it.
# Usage: windows_installer_wine_test.sh INSTALLER_SCRIPT SOURCE_DIR WINDOWS_BUILD_DIR VERSION WINE64
#          VIEWER_TESTS
# The checks are strings that check() evaluates: what they name is expanded then, not here.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
script=$1
source=$2
builds=$3
version=$4
wine64=$5
viewer_tests=$6
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

# --- The table: each check one row, PASS, FAIL (counted) or SKIP with its reason.
rows=()
check() { # check NAME COMMAND...: a row for whether COMMAND succeeds.
  local name=$1
  shift
  if "$@" >"$tmp/check.log" 2>&1; then
    rows+=("PASS | $name")
  else
    rows+=("FAIL | $name")
    fail "$name:"
    cat "$tmp/check.log" >&2
  fi
}
skip() { rows+=("SKIP | $1 ($2)"); }

# --- The installers: the shipped one (32-bit program), one of the 64-bit program, and an older
# version of the shipped one for the upgrade.
export SOURCE_DATE_EPOCH=1700000000
make_msi() { # make_msi PROGRAM VERSION MSI
  cmake -D PROGRAM="$1" -D README="$source/README.md" -D LICENSE="$source/LICENSE" \
    -D ICON="$source/assets/icons/morvane.ico" -D VERSION="$2" -D MSI="$3" -P "$script" \
    >"$tmp/make.log" 2>&1 || { cat "$tmp/make.log" >&2; exit 1; }
}
mkdir "$tmp/msi"
make_msi "$builds/i686/morvane.exe" "$version" "$tmp/msi/morvane.msi"
make_msi "$builds/x86_64/morvane.exe" "$version" "$tmp/msi/morvane64.msi"
make_msi "$builds/i686/morvane.exe" 0.99 "$tmp/msi/morvane-old.msi"
product_code() { msiinfo export "$1" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r'; }
code=$(product_code "$tmp/msi/morvane.msi")
code64=$(product_code "$tmp/msi/morvane64.msi")

# --- The prefix: Wine asks nothing and fetches nothing (no Mono, no Gecko), shows no window.
# Its Desktop is a link to HOME, and its shortcuts would become this machine's menu entries: a
# HOME of its own, and no menu builder.
export HOME=$tmp/home WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
mkdir "$HOME"
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine64")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine64")/wineserver
trap '"$wineserver" --kill >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
"$wine64" wineboot --init >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
"$wineserver" --wait
drive=$WINEPREFIX/drive_c
# Wine names the user's folder after USER, or the account when USER is not set.
user_dir=$drive/users/${USER:-$(id -un)}
install_dir=$user_dir/AppData/Local/Programs/Morvane
start_menu=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
desktop=$user_dir/Desktop

wine() { "$wine64" "$@"; }
msiexec() { # msiexec ARGS...: status of msiexec, its log in $tmp/msiexec.log
  wine msiexec "$@" /qn /l*v 'Z:'"${tmp//\//\\}"'\msiexec.log' >/dev/null 2>&1
}
msi_path() { echo 'Z:'"${1//\//\\}"; }
# Every file and folder of the prefix's drive, but the logs and caches Wine itself keeps, and
# Windows Installer's own folder of cached icons (which Windows has for every user anyway).
files_of_drive() {
  (cd "$drive" && find . ! -path './windows/*' ! -path './ProgramData/Microsoft/Windows/*' |
    grep -v -e '/INetCache' -e '/INetCookies' -e '/History' -e '/AppData/Roaming/Microsoft/Installer$' |
    LC_ALL=C sort)
}
files_of_drive >"$tmp/before"
listed() { wine uninstaller --list 2>/dev/null | tr -d '\r'; }
# The value NAME of KEY, or nothing. Wine keeps a per-user product's uninstall entry in the
# machine's hive (Windows keeps it in the user's): both are read.
reg_value() { # reg_value KEY NAME
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }'
}
uninstall_value() { # uninstall_value PRODUCT_CODE NAME
  local key value
  for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'; do
    value=$(reg_value "$key\\$1" "$2")
    [ -z "$value" ] || { echo "$value"; return; }
  done
}
same_files() { cmp "$source/README.md" "$install_dir/README.md" && cmp "$source/LICENSE" "$install_dir/LICENSE.txt"; }
# Windows' path in the prefix as a path on this machine.
unix_path() { local p=${1//\\//}; echo "$drive/${p#[Cc]:/}"; }

# --- Install for the user alone, silently.
check "install: msiexec /i /qn succeeds" msiexec /i "$(msi_path "$tmp/msi/morvane.msi")"
check "install: the 32-bit program, README.md and LICENSE.txt in %LOCALAPPDATA%\\Programs\\Morvane" \
  eval 'cmp "$builds/i686/morvane.exe" "$install_dir/morvane.exe" && same_files'
check "install: nothing under Program Files" \
  eval '! find "$drive/Program Files" "$drive/Program Files (x86)" -ipath "*morvane*" | grep -q .'
check "install: a Start menu shortcut, Morvane.lnk" test -f "$start_menu/Morvane.lnk"
check "install: no desktop shortcut unless asked for" test ! -e "$desktop/Morvane.lnk"
check "install: uninstaller --list names Morvane once" \
  eval '[ "$(listed | grep -c "|||Morvane$")" = 1 ] && listed | grep -qF "$code|||Morvane"'
check "install: uninstall entry DisplayName, DisplayVersion, Publisher" eval '
  [ "$(uninstall_value "$code" DisplayName)" = Morvane ] &&
  [ "$(uninstall_value "$code" DisplayVersion)" = "$version" ] &&
  [ "$(uninstall_value "$code" Publisher)" = "The Morvane developers" ]'
check "install: uninstall entry UninstallString, NoModify" eval '
  [ "$(uninstall_value "$code" UninstallString)" = "MsiExec.exe /X$code" ] &&
  [ "$(uninstall_value "$code" NoModify)" = 0x1 ]'
check "install: uninstall entry InstallLocation is the folder" eval '
  [ "$(unix_path "$(uninstall_value "$code" InstallLocation)")" = "$install_dir/" ]'
check "install: uninstall entry Size is what the files take, in KiB" eval '
  bytes=$(cat "$install_dir"/* | wc -c)
  [ "$(uninstall_value "$code" Size)" = $(((bytes + 1023) / 1024)) ]'
# The product's icon, as "Installed apps" shows it: Windows Installer's copy of ARPPRODUCTICON.
# Windows Installer's registry names a product by its code "packed": the first three groups
# reversed, then each byte's two digits swapped.
packed_code() {
  local g=${1//[\{\}-]/} out i
  out=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
packed=$(packed_code "$code")
check "install: the product's icon is morvane.ico" eval '
  icon=$(reg_value "HKCU\\Software\\Microsoft\\Installer\\Products\\$packed" ProductIcon)
  [ -n "$icon" ] && cmp "$source/assets/icons/morvane.ico" "$(unix_path "$icon")"'
check "install: the shortcut's registry value under HKCU\\Software\\Morvane" \
  eval '[ "$(reg_value "HKCU\\Software\\Morvane" StartMenuShortcut)" = 0x1 ]'

# --- The installed program starts: it prints its version on a redirected output.
if said=$(/usr/lib/wine/wine --version 2>&1 >/dev/null) || [[ $said != *"Exec format error"* ]]; then
  check "start: the installed 32-bit program prints its version" \
    eval '[ "$(wine "$install_dir/morvane.exe" --version | tr -d "\r")" = "morvane $version" ]'
else
  skip "start: the installed 32-bit program" "this kernel runs no 32-bit x86 code; see the 64-bit rows"
fi

# --- The same version again: nothing breaks, nothing doubles.
check "again: msiexec /i of the same version succeeds" msiexec /i "$(msi_path "$tmp/msi/morvane.msi")"
check "again: the files, the shortcut and one uninstall entry" eval '
  cmp "$builds/i686/morvane.exe" "$install_dir/morvane.exe" && same_files &&
  test -f "$start_menu/Morvane.lnk" && [ "$(listed | grep -c "|||Morvane$")" = 1 ]'
rm "$install_dir/morvane.exe" "$start_menu/Morvane.lnk"
check "repair: installed again, it puts back a deleted program and shortcut" eval '
  msiexec /i "$(msi_path "$tmp/msi/morvane.msi")" &&
  cmp "$builds/i686/morvane.exe" "$install_dir/morvane.exe" && test -f "$start_menu/Morvane.lnk"'

# --- Uninstall, silently: the prefix as it was.
check "uninstall: msiexec /x /qn succeeds" msiexec /x "$code"
check "uninstall: no file or folder left" eval 'files_of_drive | diff "$tmp/before" -'
check "uninstall: not listed any more" eval '! listed | grep -q "|||Morvane$"'
check "uninstall: no uninstall entry, no HKCU\\Software\\Morvane" eval '
  [ -z "$(uninstall_value "$code" DisplayName)" ] && ! wine reg query "HKCU\\Software\\Morvane"'

# --- The 64-bit program from its own installer, with a desktop shortcut: it starts.
check "64-bit: msiexec /i DESKTOP_SHORTCUT=1 /qn succeeds" \
  msiexec /i "$(msi_path "$tmp/msi/morvane64.msi")" DESKTOP_SHORTCUT=1
check "64-bit: Start menu and desktop shortcuts" \
  eval 'test -f "$start_menu/Morvane.lnk" && test -f "$desktop/Morvane.lnk"'
check "64-bit: the installed program prints its version" \
  eval '[ "$(wine "$install_dir/morvane.exe" --version | tr -d "\r")" = "morvane $version" ]'
window_tests=Scales/WineWindow.OpensWithTheCaptionAndPlaysFromFrameZeroForward/AtScale1
window_tests+=:Paths/WineQuitting.EndsTheProgramWithStatusZero/Escape
# The prefix's server and desktop, started without a display, end first: the program's window
# goes to the tests' own display with a desktop of its own.
"$wineserver" --kill >/dev/null 2>&1 || true
"$wineserver" --wait >/dev/null 2>&1 || true
check "64-bit: the installed program shows frame 0, then runs on; Esc ends it with status 0" \
  eval 'MORVANE_TEST_PROGRAM="$install_dir/morvane.exe" MORVANE_TEST_WINE_PREFIX="$WINEPREFIX" \
    "$viewer_tests" --gtest_filter="$window_tests" | tee /dev/stderr | grep -q "PASSED.* 2 tests"'
check "64-bit: msiexec /x /qn leaves no file or folder, no desktop shortcut" \
  eval 'msiexec /x "$code64" && files_of_drive | diff "$tmp/before" - && test ! -e "$desktop/Morvane.lnk"'

# --- An upgrade: an older version replaced in place.
check "upgrade: the older version installs" msiexec /i "$(msi_path "$tmp/msi/morvane-old.msi")"
check "upgrade: the newer one installs over it" msiexec /i "$(msi_path "$tmp/msi/morvane.msi")"
check "upgrade: one uninstall entry, of the newer version" eval '
  [ "$(listed | grep -c "|||Morvane$")" = 1 ] && [ "$(uninstall_value "$code" DisplayVersion)" = "$version" ]'
check "upgrade: msiexec /x /qn leaves no file or folder" \
  eval 'msiexec /x "$code" && files_of_drive | diff "$tmp/before" -'

# --- For every user (Wine runs everyone as an administrator, so nothing asks for elevation).
program_files=$drive/Program\ Files\ \(x86\)/Morvane
check "all users: msiexec /i ALLUSERS=1 /qn installs under Program Files" eval '
  msiexec /i "$(msi_path "$tmp/msi/morvane.msi")" ALLUSERS=1 &&
  cmp "$builds/i686/morvane.exe" "$program_files/morvane.exe" && test ! -e "$install_dir"'
check "all users: msiexec /x /qn leaves no file or folder" \
  eval 'msiexec /x "$code" && files_of_drive | diff "$tmp/before" - && ! listed | grep -q "|||Morvane$"'

# --- A folder that cannot be written: Windows Installer, silent, ends with 1603 and rolls back;
# Wine's msiexec asks whether to retry a file it cannot write, and with no one to answer under
# /qn retries it without end.
skip "unwritable: a folder that cannot be written" "Wine's msiexec retries without end under /qn"

echo "windows installer under Wine:"
printf '%s\n' "${rows[@]}"
finish
