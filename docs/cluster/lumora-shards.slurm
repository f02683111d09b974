#!/bin/bash
# One archive converted by a Slurm array job: every task converts its share
# (--shard K/N) into one output tree on a shared file system; no task talks to
# another. Submit with: sbatch --array=0-15 docs/cluster/lumora-shards.slurm
# (N is the number of tasks). Rerun the same command after an interruption:
# --update skips what is done. Each task leaves its report in $REPORTS.
#SBATCH --job-name=lumora-convert
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --mem=8G
#SBATCH --time=04:00:00
#SBATCH --output=lumora-convert-%A_%a.log
set -euo pipefail

ARCHIVE=${ARCHIVE:-/shared/archive}    # the CGM files, in folders
OUT=${OUT:-/shared/archive-png}        # the output tree, the same for every task
REPORTS=${REPORTS:-$OUT.reports}       # one JSON-lines report per task
LUMORA=${LUMORA:-lumora}

N=${SLURM_ARRAY_TASK_COUNT:?run as an array job}
# Shards count from 1 (--shard 1/N to N/N), whatever numbers the array has.
K=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0} + 1))
mkdir -p "$REPORTS"

# Exit status 1 means some files failed (each is named in the report with the
# reason): the task is done all the same, so Slurm does not run it again.
status=0
"$LUMORA" convert "$ARCHIVE" --recursive --out-dir "$OUT" -j "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$K/$N" --update --report "$REPORTS/shard-$K-of-$N.jsonl" --quiet || status=$?
[ "$status" -le 1 ]
