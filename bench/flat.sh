#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the time per photo stays flat as a run grows: milliseconds per 640x480 photo for
# zendavo-cli (--jobs: all cores) and for the window's run (the real MainWindow, headless, one
# slot), at each count, and the ratio of the largest count's time per photo to the smallest's
# (1 is flat; above 1, something grows faster than the number of photos).
#   bench/flat.sh [BUILD_DIR]       (default: build/default)
# Environment: COUNTS ("500 2000 5000 20000"), DISTINCT (200 different pictures, the rest hard
# links), REPEAT (2: best of), WORK (a temp dir).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

REPEAT=${REPEAT:-2}
bench_settings "${1:-}"
read -r -a counts <<<"${COUNTS:-500 2000 5000 20000}"
[ ${#counts[@]} -gt 0 ] || { echo "COUNTS is empty" >&2; exit 2; }
for n in "${counts[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "COUNTS holds '$n', not a number of photos" >&2; exit 2; }
done
for tool in cli/zendavo-cli bench/app/zendavo-window-bench bench/cli/zendavo-photo-gen; do
  if [ ! -x "$build/$tool" ]; then
    echo "no $tool in $build: cmake --build $build --target zendavo-cli zendavo-window-bench zendavo-photo-gen" >&2
    exit 1
  fi
done
bench_have /usr/bin/time time || exit 1
cli=$build/cli/zendavo-cli
cores=$(nproc)

bench_work zendavo-flat
largest=$(printf '%s\n' "${counts[@]}" | sort -n | tail -1)
bench_make_small_photos "$build/bench/cli/zendavo-photo-gen" "$largest" "$work/all"

ms_per_photo() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.3f", s * 1000 / n }'; }
us_per_photo() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f", s * 1000000 / n }'; }
declare -A cli_ms window_ms add_us
for n in "${counts[@]}"; do
  # The first n photos, as links in a folder of their own.
  dir=$work/n$n
  mkdir -p "$dir"
  find "$work/all" -maxdepth 1 -name '*.jpg' | sort | awk -v n="$n" 'NR <= n' | xargs -d '\n' ln -t "$dir"
  echo "measuring $n photos (best of $repeat)..." >&2

  best=""
  for _ in $(seq 1 "$repeat"); do
    rm -rf "$work/out"
    bench_timed '%e' "$cli" -q --jobs "$cores" --output-dir "$work/out" --slot "1=$work/wm.png" "$dir"
    bench_expect_slots "$work/out" 1 "$dir"
    best=$(awk -v a="$bench_times" -v b="$best" 'BEGIN { if (b != "" && b < a) a = b; print a }')
  done
  rm -rf "$work/out"
  cli_ms[$n]=$(ms_per_photo "$best" "$n")

  # The driver checks the window's outputs itself and ends with status 3 when one is missing.
  status=0
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/app/zendavo-window-bench" --window-only \
    "$dir" "$work/wm.png" "$repeat" >"$work/window.txt" 2>"$work/window.log" || status=$?
  if [ "$status" -ne 0 ]; then
    bench_fail "the window's run of $n photos ended with status $status" "$(tail -5 "$work/window.log")"
  fi
  line=$(grep '^window-only ' "$work/window.txt") || bench_fail "no result line from zendavo-window-bench"
  seconds=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  drop=$(sed -n 's/.* drop_seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  if [ -z "$seconds" ] || [ -z "$drop" ]; then
    bench_fail "unreadable result from zendavo-window-bench: $line"
  fi
  window_ms[$n]=$(ms_per_photo "$seconds" "$n")
  add_us[$n]=$(us_per_photo "$drop" "$n")
  rm -rf "$dir"
done

smallest=$(printf '%s\n' "${counts[@]}" | sort -n | head -1)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
echo
echo "photos of 640x480 ($(( largest < ${DISTINCT:-200} ? largest : ${DISTINCT:-200} )) distinct), one 400x120 watermark; best of $repeat; $cores cores"
echo "ms per photo: wall time of the run / photos; the window's run is timed from 开始 to its end,"
echo "taking the photos into its list (before 开始) is shown apart, in microseconds per photo"
printf '%9s %14s %14s %20s\n' photos "cli ms/photo" "window ms/photo" "window list us/photo"
for n in $(printf '%s\n' "${counts[@]}" | sort -n); do
  printf '%9s %14s %14s %20s\n' "$n" "${cli_ms[$n]}" "${window_ms[$n]}" "${add_us[$n]}"
done
printf '%9s %14s %14s %20s\n' "$largest/$smallest" "$(ratio "${cli_ms[$largest]}" "${cli_ms[$smallest]}")" \
  "$(ratio "${window_ms[$largest]}" "${window_ms[$smallest]}")" "$(ratio "${add_us[$largest]}" "${add_us[$smallest]}")"
echo "(last row: time per photo at the largest count / at the smallest; 1 is flat)"
