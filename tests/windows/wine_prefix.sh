#!/bin/sh
# Makes the Wine prefix the Windows tests run in (Wine creates or updates it
# on its first start there) and sets it to the null graphics driver: windows,
# dialogs and painting work without a display. A program that crashes gets
# Wine's report on standard error and ends, instead of waiting in a crash
# dialog no one can close until its test times out. Waits until Wine has
# written the registry and stopped, so every test afterwards starts on a
# finished prefix.
set -eu
export WINEPREFIX="$1"
export WINEDEBUG=-all
mkdir -p "$(dirname "$WINEPREFIX")"
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
wineserver -w
grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg"
grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"
