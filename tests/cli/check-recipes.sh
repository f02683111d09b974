#!/usr/bin/env bash
# The cluster recipes under docs/cluster: the Slurm script parses and, run as
# four array tasks one after another on a small archive, makes exactly the
# outputs of one whole run; the Kubernetes Job is valid YAML of an Indexed Job
# whose shard count is its number of completions.
#   check-recipes.sh SOURCE_DIR LUMORA
set -euo pipefail
src=$1 lumora=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumora-recipes-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
slurm="$src/docs/cluster/lumora-shards.slurm"
kube="$src/docs/cluster/lumora-shards.yaml"
bash -n "$slurm"

mkdir -p "$scratch/archive/a/b"
for i in 1 2 3 4 5 6; do cp "$src/samples/bracket.cgm" "$scratch/archive/s$i.cgm"; done
for i in 1 2 3; do cp "$src/samples/bracket.cgm" "$scratch/archive/a/b/t$i.cgm"; done
"$lumora" convert "$scratch/archive" --recursive --out-dir "$scratch/whole" --width 48 --quiet
for k in 0 1 2 3; do
  ARCHIVE="$scratch/archive" OUT="$scratch/shards" LUMORA="$lumora" SLURM_ARRAY_TASK_COUNT=4 \
    SLURM_ARRAY_TASK_ID=$((k + 10)) SLURM_ARRAY_TASK_MIN=10 SLURM_CPUS_PER_TASK=1 bash "$slurm"
done
# The recipe draws at the default size; the whole run at 48 pixels: compare names.
diff <(cd "$scratch/whole" && find . -type f | sort) <(cd "$scratch/shards" && find . -type f | sort)
lines=$(cat "$scratch/shards.reports"/shard-*-of-4.jsonl | wc -l)
[ "$lines" -eq 9 ] || { echo "reports hold $lines lines, not 9" >&2; exit 1; }
dups=$(cat "$scratch/shards.reports"/shard-*-of-4.jsonl | cut -d, -f1 | sort | uniq -d)
[ -z "$dups" ] || { echo "converted twice: $dups" >&2; exit 1; }

if python3 -c 'import yaml' 2>/dev/null; then
  python3 - "$kube" <<'PY'
import re, sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
assert job["kind"] == "Job" and job["apiVersion"] == "batch/v1", job["kind"]
spec = job["spec"]
assert spec["completionMode"] == "Indexed"
command = " ".join(spec["template"]["spec"]["containers"][0]["args"])
assert "K=$((JOB_COMPLETION_INDEX + 1))" in command, command
shards = re.findall(r'--shard "\$K/(\d+)"', command)
assert shards == [str(spec["completions"])], (shards, spec["completions"])
PY
else
  grep -q '^kind: Job$' "$kube" && grep -q 'completionMode: Indexed' "$kube"
fi
echo "recipes ok"
