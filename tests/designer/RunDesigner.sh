#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs Qt Designer on a virtual X display with the given plugin path and waits for the probe
# plugin's report. Usage: RunDesigner.sh DESIGNER PLUGIN_PATH OUT EXPECTED
#   OUT.txt, OUT.png: the probe's report and screenshot (kept as test artefacts)
#   OUT.log: Designer's output, with Qt's plugin loading messages
# Passes when Designer loaded the Quindle plugin and the report equals the file EXPECTED.
set -u
designer=$1 plugins=$2 out=$3 expected=$4

rm -rf "$out.txt" "$out.png" "$out.log" "$out.home" "$out.display"
mkdir -p "$out.home/runtime" "$out.home/.config/QtProject"
chmod 700 "$out.home/runtime"
# A fresh Designer that opens no new-form dialog at start.
printf '[newFormDialog]\nShowOnStartup=false\n' >"$out.home/.config/QtProject/Designer.conf"

# Xvfb picks a free display itself and writes its number to file descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out.display" 2>"$out.xvfb.log" &
xvfb=$!
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Generous waits: a loaded two-core machine running tests in parallel is slow to start X and Designer.
tries=0
while [ ! -s "$out.display" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$out.xvfb.log"; exit 1
  fi
  sleep 0.1
done
display=$(cat "$out.display")

HOME="$out.home" XDG_RUNTIME_DIR="$out.home/runtime" DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
  QT_PLUGIN_PATH="$plugins" QT_DEBUG_PLUGINS=1 QUINDLE_DESIGNER_PROBE="$out" \
  "$designer" >"$out.log" 2>&1 &
app=$!

tries=0
while [ ! -f "$out.txt" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 1800 ] || ! kill -0 "$app" 2>/dev/null; then
    echo "Designer wrote no report; its output ends:"; tail -n 40 "$out.log"; exit 1
  fi
  sleep 0.1
done

status=0
if ! grep -q 'libquindle_designer.so" loaded library' "$out.log"; then
  echo "Designer did not load the Quindle plugin"; status=1
fi
if ! diff -u "$expected" "$out.txt"; then
  echo "the report differs from $expected"; status=1
fi
[ -s "$out.png" ] || { echo "no screenshot in $out.png"; status=1; }
exit $status
