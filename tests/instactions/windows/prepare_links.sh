#!/usr/bin/env bash
# Makes the folder links of the deleteDirectory test on the Unix side of the
# Wine prefix: Wine lists a Unix symbolic link as a directory reparse point.
set -euo pipefail
base="$1/drive_c/lumora-tests/links"
rm -rf "$base"
mkdir -p "$base/outside/sub" "$base/inside"
touch "$base/outside/keep.txt" "$base/outside/sub/keep.txt"
ln -s ../outside "$base/inside/escape"
ln -s outside "$base/toplink"
