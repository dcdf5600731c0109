# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the benchmark scripts that run zendavo-cli on generated photos; sourced from the top
# of the tree. Environment: PHOTOS (20), WIDTH (4000), HEIGHT (3000), REPEAT (2: best of), WORK.
# A run that fails or leaves outputs missing ends the script with a loud message and status 1:
# its time would otherwise read as a fast one.

# Sets build (the first argument, default build/default), photos, width, height and repeat.
# shellcheck disable=SC2034  # read by the scripts that call it
bench_settings() {
  build=${1:-build/default}
  photos=${PHOTOS:-20}
  width=${WIDTH:-4000}
  height=${HEIGHT:-3000}
  repeat=${REPEAT:-2}
}

# Returns 1 when the command $1 is missing, naming the Debian package $2 that has it.
bench_have() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "missing: $1 (Debian package $2: sudo apt-get install $2)" >&2
  return 1
}

# Sets work: WORK, or a fresh /tmp/$1.XXXXXX; removed on exit, with an empty photos/ in it.
bench_work() {
  work=${WORK:-$(mktemp -d "/tmp/$1.XXXXXX")}
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/photos"
}

# $photos photos of $width x $height at quality 92 in $work/photos, and a 400x120 watermark
# $work/wm.png, made by the photo generator $1.
bench_make_photos() {
  local gen=$1 i
  echo "making $photos photos of ${width}x${height} (quality 92) and a 400x120 watermark..." >&2
  for i in $(seq 1 "$photos"); do
    "$gen" photo "$width" "$height" "$i" "$work/photos/$(printf 'photo%02d.jpg' "$i")" 92
  done
  "$gen" watermark 400 120 "$work/wm.png"
}

# $2 photos of 640x480 named photo00001.jpg ... in the folder $3 (default $work/photos), made by
# the photo generator $1: DISTINCT (200) different pictures, the rest hard links to them under
# names of their own, since generating 20,000 takes minutes. Also the watermark $work/wm.png.
bench_make_small_photos() {
  local gen=$1 count=$2 dir=${3:-$work/photos} distinct=${DISTINCT:-200} i
  mkdir -p "$dir"
  echo "making $count photos of 640x480 ($(( count < distinct ? count : distinct )) distinct) and a 400x120 watermark..." >&2
  for i in $(seq 1 "$count"); do
    if [ "$i" -le "$distinct" ]; then
      "$gen" photo 640 480 "$i" "$dir/$(printf 'photo%05d.jpg' "$i")" 92
    else
      ln "$dir/$(printf 'photo%05d.jpg' $(( (i - 1) % distinct + 1 )))" "$dir/$(printf 'photo%05d.jpg' "$i")"
    fi
  done
  [ -f "$work/wm.png" ] || "$gen" watermark 400 120 "$work/wm.png"
}

# Ends the script: says loudly what went wrong (each argument a line) and that nothing measured
# in this run counts.
bench_fail() {
  {
    echo
    echo "######## BENCHMARK FAILED ########"
    printf '%s\n' "$@" | sed 's/^/# /'
    echo "# no figure of this run is valid"
  } >&2
  exit 1
}

# Runs a command under /usr/bin/time -f $1, its output to $work/run.log, and sets bench_times to
# the line time wrote. A failed command ends the script with the tail of its output. Call it
# directly, not inside $(...), so that the end reaches the script.
bench_timed() {
  local format=$1 status=0
  shift
  /usr/bin/time -o "$work/time" -f "$format" "$@" >"$work/run.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    bench_fail "exit status $status from: $*" "$(tail -5 "$work/run.log")"
  fi
  bench_times=$(tail -1 "$work/time")
}

# Ends the script unless the folder $1 holds exactly $2 files, none of them empty.
bench_expect_files() {
  local dir=$1 want=$2 have empty
  [ -d "$dir" ] || bench_fail "no output folder $dir (expected $want files in it)"
  have=$(find "$dir" -maxdepth 1 -type f | wc -l)
  empty=$(find "$dir" -maxdepth 1 -type f -empty | wc -l)
  [ "$have" -eq "$want" ] || bench_fail "$have files in $dir, expected $want"
  [ "$empty" -eq 0 ] || bench_fail "$empty empty files in $dir"
}

# Ends the script unless the folder $1 holds a non-empty output of the same name for every
# photo in the folder $2 (default $work/photos), and nothing else.
bench_expect_photos() {
  local dir=$1 from=${2:-$work/photos} f count=0
  for f in "$from"/*.jpg; do
    [ -s "$dir/${f##*/}" ] || bench_fail "no output (or an empty one) for ${f##*/} in $dir"
    count=$((count + 1))
  done
  bench_expect_files "$dir" "$count"
}

# zendavo-cli's outputs: the folders 水印1 to 水印$2 in $1, each as bench_expect_photos wants.
bench_expect_slots() {
  local out=$1 slots=$2 from=${3:-$work/photos} s
  for s in $(seq 1 "$slots"); do bench_expect_photos "$out/水印$s" "$from"; done
}
