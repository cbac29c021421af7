#!/usr/bin/env bash
# The 32-bit DLL's frame pass under Wine against the x86-64 one, back to back,
# on the 50 000- and 500 000-face benchmark tori at 640 x 480 and
# 1920 x 1080, in one run: rounds alternate between kwo-frame-time built
# natively (build/linux-release) and for Windows (build/windows-release, run
# by Wine), which goes first changing from round to round. Each round gives
# the median pass of each and their ratio; the table shows each one's median
# over the rounds and the ratio's median, lowest and highest.
#   ORX_WINE_BENCH_ROUNDS=N   rounds (7 unless set)
#   ORX_WINE_BENCH_STAGES=1   the core's stages instead of the module's pass
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ORX_WINE_BENCH_ROUNDS:-7}
mode=()
[ "${ORX_WINE_BENCH_STAGES:-0}" = 1 ] && mode=(--stages)
bash tools/setup-debian.sh test >/dev/null
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j 4 --target kwo-frame-time >/dev/null
cmake --preset windows-release >/dev/null 2>&1
cmake --build --preset windows-release -j 4 --target kwo-frame-time >/dev/null
models=build/linux-release/bench/models
python3 tools/make_bench_models.py "$models" medium large
export WINEPREFIX=$PWD/build/windows-release/wineprefix WINEDEBUG=-all
[ -f "$WINEPREFIX/user.reg" ] || sh tests/windows/wine_prefix.sh "$WINEPREFIX" >/dev/null
native=build/linux-release/module/kwo-frame-time
windows=build/windows-release/module/kwo-frame-time.exe
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq "$rounds"); do
  for size in medium large; do
    passes=$([ $size = medium ] && echo 300 || echo 60)
    for frame in "640 480" "1920 1080"; do
      # shellcheck disable=SC2086
      set -- "${mode[@]}" "$models/torus-$size.asc" $frame $passes
      if [ $((round % 2)) = 1 ]; then
        n=$("$native" "$@"); w=$(wine "$windows" "$@" | tr -d '\r')
      else
        w=$(wine "$windows" "$@" | tr -d '\r'); n=$("$native" "$@")
      fi
      echo "$size ${frame/ /x} native $n" >>"$results"
      echo "$size ${frame/ /x} wine $w" >>"$results"
    done
  done
done
python3 - "$results" "$rounds" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    size, frame, who, *rest = line.split()
    rest = [t for t in rest if t != "ms"]
    figures = {k: float(v) for k, v in zip(rest[0::2], rest[1::2])}
    rows.setdefault((size, frame), {}).setdefault(who, []).append(figures)
faces = {"medium": "49868", "large": "500548"}
print(f"{sys.argv[2]} rounds; median pass in ms over the rounds, Wine / native per round")
for (size, frame), by in rows.items():
    keys = list(by["native"][0])
    for key in keys:
        n = [f[key] for f in by["native"]]
        w = [f[key] for f in by["wine"]]
        ratios = [a / b for a, b in zip(w, n) if b > 0]
        label = f"{faces[size]:>6} faces {frame:>9} {key:<7}"
        print(f"{label} native {statistics.median(n):7.3f}  wine {statistics.median(w):7.3f}  "
              f"ratio {statistics.median(ratios):.3f} ({min(ratios):.3f}-{max(ratios):.3f})")
PY
