#!/usr/bin/env bash
# Batch conversion, before and after the warm workers, side by side on the
# same files: the shared corpus and BATCH_SMALL (default 2000) copies of its
# small files, at -j 1 and -j 2, converted to PNG at lumora's default size.
#   before: one lumora process per file (lumora convert FILE -o OUT, run by
#           xargs -P N), as a script did it before the pool;
#   after:  lumora convert DIR --recursive --out-dir OUT -j N (the pool).
# Then the PNG encodings on the corpus's pictures (png-encode-bench).
#   bench/batch/run-batch.sh BUILD DATA     (bench/run calls it)
# Environment: LUMORA_CORPUS_DIR (default ../shared/corpus beside the
# repository), BATCH_SMALL, BATCH_SMALL_BYTES (what counts as small, default
# 8192), BATCH_JOBS (default "1 2").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build-bench}
data=${2:-$build/data}
lumora="$build/bin/lumora"
corpus=${LUMORA_CORPUS_DIR:-$root/../shared/corpus}
count=${BATCH_SMALL:-2000}
small_bytes=${BATCH_SMALL_BYTES:-8192}
jobs=${BATCH_JOBS:-1 2}
if [ ! -d "$corpus/real" ]; then
  echo "run-batch: no corpus at $corpus (set LUMORA_CORPUS_DIR); skipped" >&2
  exit 0
fi

# The corpus (public and real), and the small files copied.
work="$data/batch"
rm -rf "$work/out"
mkdir -p "$work/out"
corpus_folders=("$corpus/public" "$corpus/real")
mapfile -d '' corpus_files < <(find "${corpus_folders[@]}" -type f \( -iname '*.cgm' -o -iname '*.cgm.gz' \) -print0 | sort -z)
small="$work/small-$count"
if [ ! -d "$small" ]; then
  mapfile -d '' smalls < <(find "$corpus/public" "$corpus/real" -type f -iname '*.cgm' -size -"$small_bytes"c -print0 | sort -z)
  if [ ${#smalls[@]} -eq 0 ]; then
    echo "run-batch: no corpus file under $small_bytes bytes" >&2
    exit 1
  fi
  mkdir -p "$small.part"
  for ((i = 0; i < count; i++)); do
    f=${smalls[i % ${#smalls[@]}]}
    cp "$f" "$small.part/$(printf '%05d' "$i")-$(basename "$f")"
  done
  mv "$small.part" "$small"
fi
mapfile -d '' small_files < <(find "$small" -type f -print0 | sort -z)

now() { date +%s.%N; }
# before SET J FILES...: one process per file, J at a time (xargs starts
# "lumora convert FILE -o OUT" directly, no shell between).
before() {
  local out="$work/out/before-$1-$2" j=$2 i=0 f
  shift 2
  mkdir -p "$out"
  for f in "$@"; do
    printf 'convert\0%s\0-o\0%s/%05d.png\0' "$f" "$out" $((i++))
  done | xargs -0 -n 4 -P "$j" "$lumora" 2>/dev/null || true
}
# after SET J FOLDER...: the batch on the pool.
after() {
  local out="$work/out/after-$1-$2" j=$2
  shift 2
  "$lumora" convert "$@" --recursive --out-dir "$out" -j "$j" --quiet || true
}

printf '\nBatch conversion (PNG, default size): files per second, one process per file vs. the warm pool\n'
printf '%-22s %6s %3s %10s %10s %10s %8s\n' set files -j before_s after_s files/s speedup
declare -A after_seconds
for set in corpus small; do
  if [ $set = corpus ]; then
    files=("${corpus_files[@]}")
    folders=("${corpus_folders[@]}")
  else
    files=("${small_files[@]}")
    folders=("$small")
  fi
  n=${#files[@]}
  for j in $jobs; do
    t0=$(now); before "$set" "$j" "${files[@]}"; t1=$(now)
    after "$set" "$j" "${folders[@]}"; t2=$(now)
    after_seconds[$set-$j]=$(python3 -c "print($t2 - $t1)")
    python3 - "$set" "$n" "$j" "$t0" "$t1" "$t2" <<'PY'
import sys
name, n, j, t0, t1, t2 = sys.argv[1], int(sys.argv[2]), sys.argv[3], *map(float, sys.argv[4:])
b, a = t1 - t0, t2 - t1
label = "shared corpus" if name == "corpus" else f"{n} small files"
print(f"{label:<22} {n:>6} {j:>3} {b:>10.2f} {a:>10.2f} {n / b:>5.1f}->{n / a:<5.1f} {b / a:>7.2f}x")
PY
  done
done
rm -rf "$work/out"

# What a second worker gives the pool: -j 2 against -j 1 on the small files
# (two cores: the goal is 1.7x; other work on the machine takes from it).
if [ -n "${after_seconds[small-1]:-}" ] && [ -n "${after_seconds[small-2]:-}" ]; then
  python3 - "${#small_files[@]}" "${after_seconds[small-1]}" "${after_seconds[small-2]}" <<'PY'
import sys
n, one, two = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print(f"\nThe pool, -j 2 against -j 1 on {n} small files: {one:.2f} s -> {two:.2f} s, {one / two:.2f}x (goal 1.7x)")
PY
fi

# The PNG encodings on pictures of the corpus at the default size.
pictures="$work/pictures"
if [ ! -d "$pictures" ]; then
  "$lumora" convert "${corpus_folders[@]}" --recursive --out-dir "$pictures.part" --quiet || true
  mv "$pictures.part" "$pictures"
fi
printf '\nPNG encoding of the corpus pictures (lumora used cairo'"'"'s writer before)\n'
find "$pictures" -name '*.png' -print0 | xargs -0 "$build/bin/png-encode-bench" --runs 5
