#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# zendavo-cli on large catalogues: a second run with --skip-existing over photos that are all up
# to date, against the first run that wrote them (ratio of wall times, goal at most 0.05, and no
# output rewritten); and the peak memory of a --files-from list of a million lines that names
# the same photos again and again, one missing file in ten.
#   bench/cli/large_runs.sh [BUILD_DIR]        (default: build/default)
# Environment: PHOTOS (5000 of 640x480), LINES (1000000), WORK (a temp dir).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

bench_settings "${1:-}"
photos=${PHOTOS:-5000}
lines=${LINES:-1000000}
for tool in cli/zendavo-cli bench/cli/zendavo-photo-gen; do
  [ -x "$build/$tool" ] || { echo "no $tool in $build: cmake --build $build" >&2; exit 1; }
done
bench_have /usr/bin/time time || exit 1
cli=$build/cli/zendavo-cli

bench_work zendavo-large-runs
bench_make_small_photos "$build/bench/cli/zendavo-photo-gen" "$photos"
run=("$cli" --slot "1=$work/wm.png" --skip-existing --quiet --output-dir "$work/out" "$work/photos")

bench_timed '%e %M' "${run[@]}"
read -r first_wall first_rss <<<"$bench_times"
bench_expect_photos "$work/out/水印1" "$work/photos"
find "$work/out" -type f -printf '%T@ %p\n' | sort >"$work/before"

bench_timed '%e %M' "${run[@]}"
read -r second_wall second_rss <<<"$bench_times"
find "$work/out" -type f -printf '%T@ %p\n' | sort >"$work/after"
cmp -s "$work/before" "$work/after" || bench_fail "the run with --skip-existing rewrote outputs that were up to date"

echo "--skip-existing over $photos up-to-date photos"
printf '  first run   %8.2f s  %7d KB\n' "$first_wall" "$first_rss"
printf '  second run  %8.2f s  %7d KB\n' "$second_wall" "$second_rss"
printf '  second / first: %.3f (goal at most 0.05)\n' "$(awk -v a="$second_wall" -v b="$first_wall" 'BEGIN { print (b > 0 ? a / b : 0) }')"

# The list: the first 1,000 photos again and again, and every tenth line a file that is not there.
distinct=$(( photos < 1000 ? photos : 1000 ))
awk -v n="$lines" -v d="$distinct" -v dir="$work/photos" 'BEGIN {
  for (k = 0; k < n; k++)
    if (k % 10 == 9) printf "%s/missing%07d.jpg\n", dir, k;
    else printf "%s/photo%05d.jpg\n", dir, j++ % d + 1;
}' >"$work/list.txt"
missing=$(grep -c missing "$work/list.txt")
status=0
/usr/bin/time -o "$work/time" -f '%e %M' "$cli" --slot "1=$work/wm.png" --quiet --files-from "$work/list.txt" \
  --output-dir "$work/listed" >"$work/run.log" 2>&1 || status=$?
read -r list_wall list_rss <<<"$(tail -1 "$work/time")"
[ "$status" -eq 1 ] || bench_fail "the list run ended with $status, not 1 (missing files)" "$(tail -5 "$work/run.log")"
failures=$(grep -c 'cannot find this picture' "$work/run.log" || true)
[ "$failures" -eq "$missing" ] || bench_fail "$failures failure lines for $missing missing files"
bench_expect_files "$work/listed/水印1" "$distinct"
echo "--files-from, $lines lines naming $distinct photos and $missing missing files"
printf '  %.2f s, peak %d KB (%.0f bytes a line), one failure per missing file\n' "$list_wall" "$list_rss" \
  "$(awk -v kb="$list_rss" -v n="$lines" 'BEGIN { print kb * 1024 / n }')"
