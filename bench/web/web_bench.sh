#!/usr/bin/env bash
# The browser build's figures (web_bench.mjs); skipped with a line on standard
# error when the site (scripts/build-web) or chromium is not there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec node "$here/web_bench.mjs" "$@"
