#!/usr/bin/env bash
# zarn-register against stub broker commands (broker_stub.sh): what it runs
# for each broker, and that a failing step or a missing command leaves the
# broker as it was.
#
#   zarn_register_test.sh ZARN_REGISTER ROOT
#
# ROOT holds the installed schema files (share/zarn/schema).
set -euo pipefail
register=$1
root=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

stubs=$work/bin
mkdir -p "$stubs"
for c in sfcbstage sfcbunstage sfcbrepos cimmof cimcli cimprovider; do
  ln -s "$here/broker_stub.sh" "$stubs/$c"
done
export ZARN_STUB_LOG=$work/calls ZARN_STUB_STATE=$work/state ZARN_ROOT=$root
schema=$root/share/zarn/schema
failures=0

snapshot() { (cd "$ZARN_STUB_STATE" && find . -type f | sort); }
reset_broker() { rm -rf "$ZARN_STUB_STATE" "$ZARN_STUB_LOG"; mkdir -p "$ZARN_STUB_STATE"; : > "$ZARN_STUB_LOG"; }
# register [ARGS...]: runs zarn-register with the stubs first on PATH (a
# time limit, should it ever wait for input); sets $status and $output.
register() {
  set +e
  output=$(PATH="$stubs:/usr/bin:/bin" timeout 60 "$register" "$@" 2>&1)
  status=$?
  set -e
}
check() {  # description condition...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    echo "  exit status $status; output:" >&2
    printf '%s\n' "$output" | sed 's/^/    /' >&2
    echo "  calls:" >&2
    sed 's/^/    /' "$ZARN_STUB_LOG" >&2
    failures=$((failures + 1))
  fi
}
calls_are() { diff <(printf '%s\n' "$@") "$ZARN_STUB_LOG" >&2; }

# --- sblim-sfcb -------------------------------------------------------------
reset_broker
register sfcb
check "sfcb: stages the MOF and registration, rebuilds the repository" calls_are \
  "sfcbstage -n root/cimv2 -r $schema/ZARN_Internal_Module.reg $schema/ZARN_Internal_Module.mof" \
  "sfcbrepos -f"
check "sfcb: succeeds and says so" test $status -eq 0 -a -n "$(grep 'registered ZARN_Internal_Module in sfcb' <<<"$output")"
check "sfcb: the repository holds the module" test -f "$ZARN_STUB_STATE/repository/root/cimv2/ZARN_Internal_Module.reg"
registered=$(snapshot)

register sfcb --unregister
check "sfcb --unregister: unstages and rebuilds" test $status -eq 0 -a ! -e "$ZARN_STUB_STATE/repository/root/cimv2/ZARN_Internal_Module.reg"

reset_broker
before=$(snapshot)
ZARN_STUB_FAIL="sfcbrepos" register sfcb
check "sfcb: a failing rebuild fails the command" test $status -ne 0
check "sfcb: a failing rebuild unstages what was staged" test "$(snapshot)" = "$before"
check "sfcb: the undo is reported" grep -q "undoing: sfcbunstage" <<<"$output"

reset_broker
mkdir -p "$work/state/stage/root/cimv2"
cp "$schema/ZARN_Internal_Module.reg" "$schema/ZARN_Internal_Module.mof" "$work/state/stage/root/cimv2/"
cp -r "$work/state/stage" "$work/state/repository"
before=$(snapshot)
ZARN_STUB_FAIL="sfcbrepos" register sfcb --unregister
check "sfcb --unregister: a failing rebuild stages the module again" test $status -ne 0 -a "$(snapshot)" = "$before"

# A missing command is found before anything runs.
reset_broker
rm "$stubs/sfcbunstage"
register sfcb
check "sfcb: a missing command changes nothing" test $status -ne 0 -a ! -s "$ZARN_STUB_LOG"
check "sfcb: the missing command is named" grep -q "not found: sfcbunstage" <<<"$output"
ln -s "$here/broker_stub.sh" "$stubs/sfcbunstage"

# --- OpenPegasus ------------------------------------------------------------
reset_broker
register pegasus
check "pegasus: compiles the classes, then the registration" calls_are \
  "cimmof -nroot/cimv2 $schema/ZARN_Internal_Module.mof" \
  "cimmof -nroot/PG_InterOp $schema/ZARN_Internal_Module-registration.mof"
check "pegasus: succeeds, classes and registration are there" test $status -eq 0 \
  -a -e "$ZARN_STUB_STATE/root/cimv2/ZARN_ScheduledJob" -a -e "$ZARN_STUB_STATE/root/PG_InterOp/PG_ProviderModule"
registered=$(snapshot)

: > "$ZARN_STUB_LOG"
ZARN_STUB_FAIL="cimcli dc ZARN_SchedulerService" register pegasus --unregister
check "pegasus --unregister: a failing class removal fails the command" test $status -ne 0
check "pegasus --unregister: a failing class removal restores registration and classes" \
  test "$(snapshot)" = "$registered"

: > "$ZARN_STUB_LOG"
register pegasus --unregister
check "pegasus --unregister: disables, removes the module, deletes the classes" calls_are \
  "cimprovider -d -m ZARN_Internal_Module" \
  "cimprovider -r -m ZARN_Internal_Module" \
  "cimcli dc ZARN_Authentication -n root/cimv2" \
  "cimcli dc ZARN_SchedulerService -n root/cimv2" \
  "cimcli dc ZARN_ScheduledJob -n root/cimv2"
check "pegasus --unregister: nothing of the module is left" test $status -eq 0 \
  -a -z "$(cd "$ZARN_STUB_STATE" && find . -type f)"

reset_broker
before=$(snapshot)
ZARN_STUB_FAIL="cimmof -nroot/PG_InterOp" register pegasus
check "pegasus: a failing registration removes the classes compiled" test $status -ne 0 -a "$(snapshot)" = "$before"

# --- usage ------------------------------------------------------------------
for args in "" "openwbem" "sfcb pegasus" "sfcb --force"; do
  reset_broker
  # shellcheck disable=SC2086
  register $args
  check "usage: '$args' is refused with status 2 and runs nothing" test $status -eq 2 -a ! -s "$ZARN_STUB_LOG"
done

reset_broker
ZARN_ROOT=$work/no-root register sfcb
check "a root without the schema files changes nothing" test $status -ne 0 -a ! -s "$ZARN_STUB_LOG"

if [ $failures -ne 0 ]; then
  echo "zarn-register: $failures check(s) failed" >&2
  exit 1
fi
echo "zarn-register: all checks passed"
