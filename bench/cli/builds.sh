#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# zendavo-cli of one build against another zendavo-cli binary on the same photos, interleaved
# in one run, at --jobs 1 and at all cores: wall and CPU ratios (build / baseline, below 1 is
# faster), the peak memory of each, and that peak less the binary's size once started, per
# photo in flight.
#   bench/cli/builds.sh [BUILD_DIR [BASELINE]]     (default build/default; BASELINE from the environment)
# Environment: BASELINE (the other zendavo-cli), PHOTOS (20), WIDTH (4000), HEIGHT (3000),
# SMALL=1 (PHOTOS defaults to 2000 photos of 640x480 instead), REPEAT (3: best of), WORK.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

small=${SMALL:-0}
if [ "$small" = 1 ]; then
  PHOTOS=${PHOTOS:-2000} WIDTH=640 HEIGHT=480
fi
REPEAT=${REPEAT:-3}
bench_settings "${1:-}"
baseline=${2:-${BASELINE:-}}
cli=$build/cli/zendavo-cli
gen=$build/bench/cli/zendavo-photo-gen
if [ -z "$baseline" ]; then
  echo "usage: BASELINE=<another zendavo-cli> bench/cli/builds.sh [BUILD_DIR]   (or BUILD_DIR BASELINE)" >&2
  exit 2
fi
for tool in "$cli" "$gen" "$baseline"; do
  [ -x "$tool" ] || { echo "missing $tool: build the default preset first, or name an existing binary" >&2; exit 1; }
done
bench_have /usr/bin/time time || exit 1
cores=$(nproc)

bench_work zendavo-builds
if [ "$small" = 1 ]; then
  bench_make_small_photos "$gen" "$photos"
else
  bench_make_photos "$gen"
fi

# One run of the binary $1 at --jobs $2; sets wall, cpu and rss (kB) once its outputs are checked.
once() {
  rm -rf "$work/out"
  bench_timed '%e %U %S %M' "$1" -q --jobs "$2" --output-dir "$work/out" --slot "1=$work/wm.png" "$work/photos"
  bench_expect_slots "$work/out" 1
  local user sys
  read -r wall user sys rss <<<"$bench_times"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
}

# Best wall and CPU seconds and the highest peak RSS of each binary and job count, kept in
# best[<which>.<jobs>.<wall|cpu|rss>].
declare -A best
keep() {  # key value smaller-is-kept(1) or larger-is-kept(0)
  local old=${best[$1]:-}
  best[$1]=$(awk -v a="$2" -v b="$old" -v low="$3" 'BEGIN { if (b != "" && (low ? b < a : b > a)) a = b; print a }')
}

job_counts=(1)
[ "$cores" -gt 1 ] && job_counts+=("$cores")
echo "measuring (best of $REPEAT rounds; each round runs both binaries at each job count, in turn)..." >&2
for round in $(seq 1 "$repeat"); do
  # Who goes first alternates, so that a drift of the machine's speed hits both alike.
  order=(build baseline)
  [ $((round % 2)) -eq 0 ] && order=(baseline build)
  for jobs in "${job_counts[@]}"; do
    for which in "${order[@]}"; do
      if [ "$which" = build ]; then once "$cli" "$jobs"; else once "$baseline" "$jobs"; fi
      keep "$which.$jobs.wall" "$wall" 1
      keep "$which.$jobs.cpu" "$cpu" 1
      keep "$which.$jobs.rss" "$rss" 0
    done
  done
done

# The resident size of each binary that has only started (its libraries loaded), in kB, so that
# what a photo in flight costs can be told from what loading the program costs.
start_rss() {
  bench_timed '%M' "$1" --version
  echo "$bench_times"
}
start_build=$(start_rss "$cli")
start_baseline=$(start_rss "$baseline")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "n/a"; else printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
echo "$photos photos of ${width}x${height}, one 400x120 watermark; best of $repeat"
echo "build:    $cli"
echo "baseline: $baseline"
echo "ratio: build / baseline (below 1: the build is faster or smaller)"
# Peak above start-up, shared by the photos in flight.
per_photo() { awk -v p="$1" -v s="$2" -v j="$3" 'BEGIN { printf "%.0f", (p - s) / j }'; }
echo "started, before any photo: build $(mb "$start_build") MB, baseline $(mb "$start_baseline") MB"
printf '%-5s %9s %9s %7s   %9s %9s %7s   %9s %9s %7s   %9s %9s %7s\n' jobs "wall s" "base s" ratio "cpu s" "base cpu" ratio \
  "peak MB" "base MB" ratio "MB/photo" "base" ratio
for jobs in "${job_counts[@]}"; do
  w=${best[build.$jobs.wall]} bw=${best[baseline.$jobs.wall]}
  c=${best[build.$jobs.cpu]} bc=${best[baseline.$jobs.cpu]}
  r=${best[build.$jobs.rss]} br=${best[baseline.$jobs.rss]}
  p=$(per_photo "$r" "$start_build" "$jobs") bp=$(per_photo "$br" "$start_baseline" "$jobs")
  printf '%-5s %9s %9s %7s   %9s %9s %7s   %9s %9s %7s   %9s %9s %7s\n' "$jobs" "$w" "$bw" "$(ratio "$w" "$bw")" \
    "$c" "$bc" "$(ratio "$c" "$bc")" "$(mb "$r")" "$(mb "$br")" "$(ratio "$r" "$br")" \
    "$(mb "$p")" "$(mb "$bp")" "$(ratio "$p" "$bp")"
done
