#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's run (the real MainWindow, headless) against zendavo-cli on the same photos and
# cores, with one and with three slots, and the longest time the window's thread goes without
# handling events: first on PHOTOS large photos, then on SMALL_PHOTOS photos of 640x480, where
# the cost per photo rather than per pixel shows.
#   bench/app/window_bench.sh [BUILD_DIR]        (default: build/default)
# Environment: PHOTOS (20), WIDTH (4000), HEIGHT (3000), SMALL_PHOTOS (2000; 0 skips that case),
# REPEAT (2: best of), WORK (a temp dir). Status 1 when a goal is missed, 3 when a run failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

bench_settings "$@"
small=${SMALL_PHOTOS:-2000}
for tool in cli/zendavo-cli bench/app/zendavo-window-bench bench/cli/zendavo-photo-gen; do
  if [ ! -x "$build/$tool" ]; then
    echo "no $tool in $build: cmake --build $build --target zendavo-cli zendavo-window-bench zendavo-photo-gen" >&2
    exit 1
  fi
done

bench_work zendavo-window-bench
bench_make_photos "$build/bench/cli/zendavo-photo-gen"
[ "$small" -gt 0 ] && bench_make_small_photos "$build/bench/cli/zendavo-photo-gen" "$small" "$work/small"

# The driver checks every output of every run itself and ends with 3 when one is missing.
status=0
for photo_dir in "$work/photos" "$work/small"; do
  [ -d "$photo_dir" ] || continue
  echo
  if [ "$photo_dir" = "$work/photos" ]; then echo "== $photos photos of ${width}x${height} =="; else echo "== $small photos of 640x480 =="; fi
  run_status=0
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$build/bench/app/zendavo-window-bench" "$photo_dir" "$work/wm.png" "$build/cli/zendavo-cli" "$repeat" ||
    run_status=$?
  case $run_status in
    0) ;;
    1) status=1 ;;  # a goal missed: the other case is still worth measuring
    *) echo "zendavo-window-bench failed on $photo_dir (status $run_status)" >&2; exit 3 ;;
  esac
done
exit $status
