#!/bin/sh
# Lints all of the page's, the tests' and the benchmarks' JavaScript with ESLint, then runs the
# web page's tests in headless Chromium against the built page (scripts/web.sh makes it): both
# as the lockfile pins them, then every *.test.mjs here. Fails when no test ran, so a stage
# that finds nothing never passes.
set -eu
cd "$(dirname "$0")"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
(cd ../.. && tests/web/node_modules/.bin/eslint --max-warnings 0 -c tests/web/eslint.config.js src/host/web tests/web bench)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
node --test --test-concurrency=1 --test-reporter=tap ./*.test.mjs > "$log" 2>&1 || status=$?
grep -E '^(not )?ok |^# (tests|pass|fail)' "$log" || true
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  exit "$status"
fi
ran=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log")
if [ "${ran:-0}" -eq 0 ]; then
  echo "web page tests: no test ran" >&2
  exit 1
fi
