#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures zendavo-cli on phone and web photos: HEIC made by heif-enc and WebP made by cwebp
# from the bench photos, one slot, against the codec floor on one core (heif-convert -q 75
# straight to JPEG, which decodes with libheif and encodes with libjpeg at 75; dwebp | cjpeg
# -quality 75) and, when installed, ImageMagick and libvips two at a time. Prints ratios.
#   bench/cli/phone_formats.sh [BUILD_DIR]        (default: build/default)
# Environment: PHOTOS (20), WIDTH (4000), HEIGHT (3000), REPEAT (2: best of), WORK (a temp dir).
# Installs nothing: missing tools are named with the Debian package that has them.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

bench_settings "$@"
cli=$build/cli/zendavo-cli

need() { bench_have "$@"; }
ok=1
need heif-enc libheif-examples || ok=0
need heif-convert libheif-examples || ok=0
need cwebp webp || ok=0
need dwebp webp || ok=0
need cjpeg libjpeg-turbo-progs || ok=0
need taskset util-linux || ok=0
need c++ g++ || ok=0
[ "$ok" = 1 ] || exit 1
if [ ! -x "$cli" ]; then
  echo "no zendavo-cli in $build: build it first (cmake --preset default && cmake --build --preset default)" >&2
  exit 1
fi
peers=()
need convert-im6.q16 imagemagick && peers+=(im)
need vips libvips-tools && peers+=(vips)

bench_work zendavo-phone-bench
gen=$build/bench/cli/zendavo-photo-gen
if [ ! -x "$gen" ]; then
  gen=$work/photo-gen
  c++ -std=c++20 -O2 bench/cli/photo_gen.cpp -ljpeg -lpng -o "$gen"
fi
bench_make_photos "$gen"
echo "encoding them as HEIC (heif-enc -q 50) and WebP (cwebp -q 75)..." >&2
mkdir -p "$work/heic" "$work/webp"
for f in "$work"/photos/*.jpg; do
  name=$(basename "$f" .jpg)
  heif-enc -q 50 "$f" -o "$work/heic/$name.heic" >/dev/null
  cwebp -quiet -q 75 "$f" -o "$work/webp/$name.webp"
done
x=$((width - 400 - 20))
y=$((height - 120 - 10))
wm="1=$work/wm.png"
export work x y cli wm

# Best of $repeat runs of the command text $1 (outputs into a fresh $work/out), as "wall cpu".
best() {
  local best_wall="" best_cpu=""
  for _ in $(seq 1 "$repeat"); do
    rm -rf "$work/out"; mkdir -p "$work/out"
    local times
    /usr/bin/time -o "$work/time" -f '%e %U %S' bash -c "$1" >/dev/null 2>&1 || true
    times=$(tail -1 "$work/time")
    [[ "$times" =~ ^[0-9.]+\ [0-9.]+\ [0-9.]+$ ]] || { echo "failed: $1 ($times)" >&2; exit 1; }
    read -r wall user sys <<<"$times"
    best_wall=$(awk -v a="$wall" -v b="${best_wall:-}" 'BEGIN { if (b != "" && b < a) a = b; printf "%.3f", a }')
    best_cpu=$(awk -v a="$user" -v s="$sys" -v b="${best_cpu:-}" 'BEGIN { a += s; if (b != "" && b < a) a = b; printf "%.3f", a }')
  done
  echo "$best_wall $best_cpu"
}
wall() { echo "${1% *}"; }
cpu() { echo "${1#* }"; }

heic_floor() { for f in "$work"/heic/*.heic; do heif-convert -q 75 "$f" "$work/out/$(basename "$f").jpg"; done; }
webp_floor() { for f in "$work"/webp/*.webp; do dwebp -quiet "$f" -ppm -o - | cjpeg -quality 75 > "$work/out/$(basename "$f").jpg"; done; }
im_one() { convert-im6.q16 "$1" "$work/wm.png" -gravity SouthEast -geometry +20+10 -compose Multiply -composite -quality 75 "$work/out/$(basename "$1").jpg"; }
vips_one() { vips composite2 "$1" "$work/wm.png" "$work/out/$(basename "$1").jpg[Q=75]" multiply --x "$x" --y "$y"; }
peer_pair() { ls "$work/$2"/* | xargs -P 2 -I{} bash -c "$1"'_one "$1"' _ {}; }
export -f heic_floor webp_floor im_one vips_one peer_pair

echo "measuring (best of $repeat)..." >&2
declare -A t
for kind in heic webp; do
  t[floor_$kind]=$(best "taskset -c 0 bash -c ${kind}_floor")
  t[ours_$kind]=$(best "taskset -c 0 \"\$cli\" -q --jobs 1 --output-dir \"\$work/out\" --slot \"\$wm\" \"\$work/$kind\"")
  t[all_$kind]=$(best "\"\$cli\" -q --output-dir \"\$work/out\" --slot \"\$wm\" \"\$work/$kind\"")
  for p in "${peers[@]}"; do
    # A peer without a HEIF or WebP delegate fails here and is left out.
    if peer=$( (best "peer_pair $p $kind") 2>/dev/null); then t[${p}_$kind]=$peer; fi
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-50s %9s %7s   %s\n' "$1" "$2" "$3" "${4:-}"; }
echo
echo "$photos photos of ${width}x${height}, one 400x120 watermark at position 9"
echo "one-core rows: CPU seconds (user + system) under taskset -c 0; other rows: wall seconds"
row "measure" "seconds" "ratio"
for kind in heic webp; do
  f=$(cpu "${t[floor_$kind]}"); o=$(cpu "${t[ours_$kind]}"); a=$(wall "${t[all_$kind]}")
  floor_name="heif-convert -q 75"; [ "$kind" = webp ] && floor_name="dwebp | cjpeg -quality 75"
  row "$kind: $floor_name, 1 core" "$f" "1.00" "($(wall "${t[floor_$kind]}") wall)"
  row "$kind: zendavo-cli --jobs 1, 1 core" "$o" "$(ratio "$o" "$f")" "(ours / floor)"
  row "$kind: zendavo-cli, all cores" "$a" "1.00"
  for p in "${peers[@]}"; do
    [ -n "${t[${p}_$kind]:-}" ] || { row "$kind: $p" "-" "-" "(cannot read $kind)"; continue; }
    name=ImageMagick; [ "$p" = vips ] && name=libvips
    row "$kind: $name, xargs -P 2" "$(wall "${t[${p}_$kind]}")" "$(ratio "$(wall "${t[${p}_$kind]}")" "$a")" "(peer / ours)"
  done
done
