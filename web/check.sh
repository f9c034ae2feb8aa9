#!/usr/bin/env bash
# The web build's checks (make web-check):
#  1. the Node.js build of the headless game plays a few levels with the autopilot and its
#     reports must equal the desktop binary's, byte for byte;
#  2. the page is served on 127.0.0.1 and played in headless Chromium as a phone (web/check.mjs);
#  3. start-up is measured again with the CPU slowed 4x, as on a slow phone.
# Screenshots and figures go to build-web/check/.
#
#   web/check.sh DESKTOP_BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
desktop="$(realpath "${1:-$root/build}")/novaline"
out="$root/build-web"
dist="$out/dist"
check="$out/check"
npm_dir="$out/npm"
started=$(date +%s)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ! command -v chromium > /dev/null; then
  echo "web-check: installing chromium"
  $sudo_cmd apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq chromium > /dev/null
fi
# puppeteer-core at the version web/package.json pins, kept in the build folder.
if ! cmp -s "$root/web/package.json" "$npm_dir/package.json" || [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
  echo "web-check: installing puppeteer-core from npm"
  mkdir -p "$npm_dir"
  cp "$root/web/package.json" "$npm_dir/package.json"
  (cd "$npm_dir" && npm install --no-audit --no-fund --silent --omit=dev)
fi

rm -rf "$check" && mkdir -p "$check"
failed=0

# A report line without the figures that measure the machine rather than the game.
game_figures() {
  python3 -c 'import json, sys
r = json.loads(sys.stdin.read())
for k in ("first_frame_ms", "peak_rss_mb"): r.pop(k, None)
print(json.dumps(r, sort_keys=True))'
}

# 1. Same seed, same game: the Node.js build against the desktop binary.
echo "web-check: Node.js build against the desktop binary"
for run in "1 1" "5 2" "10 3" "15 4" "25 5"; do
  set -- $run
  args=(--headless --level "$1" --ship "$2" --autopilot --seconds 600 --report)
  # first_frame_ms and peak_rss_mb measure the machine, not the game: they are left out.
  a="$("$desktop" "${args[@]}" --settings "$check/desktop-$1.json" | game_figures)"
  b="$(node "$out/game/novaline-node.js" "${args[@]}" --settings "$check/node-$1.json" | game_figures)"
  if [ "$a" == "$b" ]; then
    echo "  level $1 ship $2: same report"
  else
    echo "  level $1 ship $2: reports differ"
    echo "    desktop: $a"
    echo "    node:    $b"
    failed=1
  fi
done

# 2. and 3. The page in a browser.
# The log exists before the server starts: the background job may open it only after the first look.
: > "$check/serve.log"
python3 "$root/web/serve.py" "$dist" 127.0.0.1 0 --quiet >> "$check/serve.log" 2>&1 &
server=$!
trap 'kill "$server" 2> /dev/null || true' EXIT
url=""
for _ in $(seq 50); do
  url="$(sed -n 's/^serving .* on \(http:[^ ]*\)$/\1/p' "$check/serve.log")"
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "web-check: the page server did not start"; cat "$check/serve.log"; exit 1; }

export NOVALINE_NPM="$npm_dir"
echo "web-check: playing $url as a phone"
node "$root/web/check.mjs" "$url" "$check" | tee "$check/walk.log" | grep -v "^  console: .*GL Driver" || failed=1
echo "web-check: start-up with the CPU slowed 4x"
node "$root/web/check.mjs" "$url" "$check/slow" --start-only --cpu-throttle 4 | tee "$check/slow.log" | grep -v "^  console:" || failed=1

for f in novaline.wasm novaline.data novaline.js index.html; do
  printf '  %-14s %8d bytes, %8d gzipped\n' "$f" "$(stat -c %s "$dist/$f")" "$(gzip -9 -c "$dist/$f" | wc -c)"
done | tee "$check/sizes.txt"
raw=0; packed=0
for f in "$dist"/*; do
  raw=$(( raw + $(stat -c %s "$f") )); packed=$(( packed + $(gzip -9 -c "$f" | wc -c) ))
done
echo "  download:      $raw bytes, $packed gzipped" | tee -a "$check/sizes.txt"
echo "web-check: $(( $(date +%s) - started )) s; screenshots in $check"
[ "$failed" -eq 0 ] || { echo "web-check: FAILED"; exit 1; }
echo "web-check: passed"
