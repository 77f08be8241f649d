#!/bin/sh
# Runs browser_test.mjs (or the script that MORVANE_BROWSER_SCRIPT names) when node, a Chromium
# and the npm packages of this directory are there; otherwise exits 77, which ctest counts as
# skipped, with the reason. Under CI (CI=true) a missing piece is a failure, since CI installs
# them all.
here=$(cd "$(dirname "$0")" && pwd)

missing() {
  if [ "${CI:-}" = "true" ]; then
    echo "html_browser: $1 (CI must have it)" >&2
    exit 1
  fi
  echo "html_browser: skipped: $1"
  exit 77
}

command -v node >/dev/null 2>&1 || missing "node is not on the PATH"
browser=${MORVANE_CHROMIUM:-$(command -v chromium || true)}
[ -n "$browser" ] && [ -x "$browser" ] ||
  missing "no chromium on the PATH (or set MORVANE_CHROMIUM to a Chromium)"
[ -f "$here/node_modules/playwright-core/package.json" ] ||
  missing "tests/html/node_modules is missing: run (cd tests/html && npm ci)"

exec node "$here/${MORVANE_BROWSER_SCRIPT:-browser_test.mjs}" --chromium "$browser" "$@"
