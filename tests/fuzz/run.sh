#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each on a fresh copy of its seed
# corpus. Any crash, sanitizer report, hang, leak or more memory than
# -rss_limit_mb fails the run.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-work
rm -rf "$work"
mkdir -p "$work/settings" "$work/artifacts"
cp "$here"/corpus/settings/* "$work/settings/"
# The model targets start from the hand-made seeds, the small sample models
# and the real models next to the project, each target on a copy of its own.
# The castle reaches no reader path the small models miss, and with a seed
# that large the drawing target gets through about a third as many runs.
# A seed folder that is missing or holds no model stops the run: the targets
# would start from less than they should.
shared=$(cd "$here/../../.." && pwd)/shared/models
mapfile -t real_models < <(find "$shared" -maxdepth 1 -iname '*.asc' 2>/dev/null)
if [ ${#real_models[@]} -eq 0 ]; then
  echo "tests/fuzz/run.sh: no .asc models in $shared (the real models beside the project)" >&2
  exit 1
fi
for target in read_model read_only_model; do
  mkdir -p "$work/$target"
  cp "$here"/corpus/model/* "$here"/../../models/{cube,steps}.asc "${real_models[@]}" "$work/$target/"
done
mkdir -p "$work/import"
cp "$here"/corpus/import/* "$work/import/"
# The reply's seeds come from the child's own encoder, as it writes them now.
"$build/tests/fuzz/reply_seeds" "$work/reply"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
  -artifact_prefix="$work/artifacts/")
run() {
  local target=$1
  shift
  echo "fuzzing $target for ${seconds}s"
  "$build/tests/fuzz/$target" "${options[@]}" "$@" >"$work/$target.log" 2>&1 || {
    tail -n 40 "$work/$target.log"
    echo "$target failed; the input is in $work/artifacts/" >&2
    return 1
  }
  grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$work/$target.log" || true
}
run read_model_fuzz -dict="$here/model.dict" "$work/read_model"
run read_only_model_fuzz -dict="$here/model.dict" "$work/read_only_model"
run settings_block_fuzz "$work/settings"
run import_fuzz "$work/import"
run reply_fuzz "$work/reply"
