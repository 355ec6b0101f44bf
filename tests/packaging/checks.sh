# shellcheck shell=bash
# Sourced by the packaging tests: a scratch folder that goes when the test ends, and failures
# counted rather than fatal, so that one run reports every one of them.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the checks: status 1 if any failed.
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
}
