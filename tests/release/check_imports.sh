#!/usr/bin/env bash
# Fails unless every function each Windows program or DLL imports is in the
# list: lines "DLL function", DLL names in any letter case, # for comments.
#   bash tests/release/check_imports.sh LIST FILE...
set -euo pipefail
list=$1
shift
[ $# -gt 0 ] || { echo "usage: check_imports.sh LIST FILE..." >&2; exit 2; }
allowed=$(sed 's/#.*//' "$list" | awk 'NF == 2 { print toupper($1) " " $2 }' | sort -u)
status=0
for file in "$@"; do
  # objdump -p names each DLL, then one line per import: address, hint, name
  # (an import by ordinal has no name).
  imports=$(i686-w64-mingw32-objdump -p "$file" | awk '
    /^\tDLL Name: / { dll = toupper($3); next }
    /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ && dll != "" { print dll " " $3; next }
    /^\t[0-9a-f]+\t +[0-9]+ *$/ && dll != "" { print dll " ordinal-" $2 }
    /^$/ { }' | sort -u)
  if [ -z "$imports" ]; then
    echo "check_imports.sh: $file: no import table read" >&2
    status=1
    continue
  fi
  outside=$(comm -23 <(echo "$imports") <(echo "$allowed"))
  if [ -n "$outside" ]; then
    echo "check_imports.sh: $file imports what the list lacks:" >&2
    echo "$outside" | sed 's/^/  /' >&2
    status=1
  else
    echo "check_imports.sh: $file: $(echo "$imports" | wc -l) imports, all in $(basename "$list")"
  fi
done
exit $status
