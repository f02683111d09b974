#!/usr/bin/env bash
# End-to-end: installs the test package with msiexec under Wine and checks
# what PreSetup, Cleanup and GetAppFolderJava left behind.
# Arguments: the package and the msi_state program. Needs WINEPREFIX.
set -euo pipefail
msi=$1
state=$2
: "${WINEPREFIX:?}"

run() { timeout --kill-after=10 300 wine "$@"; }
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

work=$(mktemp -d /tmp/instactions-msi.XXXXXX)
cp "$msi" "$work/ActionsTest.msi"
package=$(windows_path "$work/ActionsTest.msi")
finish() {
  run msiexec /x "$package" /qn >/dev/null 2>&1 || true
  run "$state" clean >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

run "$state" prepare
status=0
run msiexec /i "$package" /qn /l*v "$(windows_path "$work/install.log")" || status=$?
if [[ $status -ne 0 ]]; then
  echo "msiexec /i failed with $status" >&2
  tail -n 40 "$work/install.log" >&2 || true
  exit 1
fi
run "$state" check

# Wine's log closes with a dump of the final properties; it may be UTF-16.
log=$(tr -d '\000\r' <"$work/install.log")
folder=$(sed -n 's/^Property(S): APPLICATIONFOLDER = //p' <<<"$log" | tail -n 1)
java=$(sed -n 's/^Property(S): APPLICATIONFOLDER_JAVA = //p' <<<"$log" | tail -n 1)
expected='/C:\/Program /Files\/Lumora /Actions /Test\'
if [[ "$folder" != 'C:\Program Files\Lumora Actions Test\' || "$java" != "$expected" ]]; then
  echo "APPLICATIONFOLDER = '$folder', APPLICATIONFOLDER_JAVA = '$java', expected '$expected'" >&2
  exit 1
fi
echo "installed; APPLICATIONFOLDER_JAVA = $java"
