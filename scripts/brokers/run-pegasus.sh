#!/usr/bin/env bash
# Shows the module at work inside a real OpenPegasus cimserver: builds and
# installs this project into a private root, registers the module in the
# broker the way a packaged install does (zarn-register pegasus: the class MOF
# into root/cimv2, the registration MOF into root/PG_InterOp), adds the root's
# lib/cmpi to the broker's providerDir, starts cimserver on 127.0.0.1 only,
# runs the scenarios with wbemcli (and pywbemcli when there), then takes the
# module out again, stops the broker and puts its configuration back.
#
#   bash scripts/brokers/run-pegasus.sh [SCENARIO...]     (default: smoke)
#
# The broker is not built here (build-brokers.sh pegasus does that):
#   ZARN_PEGASUS_HOME  its PEGASUS_HOME (default BROKERS/pegasus)
#   ZARN_PEGASUS_PORT  the HTTP port it gets (default 25988)
# and the settings of common.sh. Scenarios are scripts/brokers/scenarios/*.sh.
# Not for CI: it needs the broker built and runs it as root.
# shellcheck source=scripts/brokers/common.sh
source "$(dirname "$0")/common.sh"

scenarios=("$@")
[ "${#scenarios[@]}" -gt 0 ] || scenarios=(smoke)
for scenario in "${scenarios[@]}"; do
  [ -f "$scripts_dir/scenarios/$scenario.sh" ] || run_scenario "$scenario"
done
PEGASUS_HOME=$(realpath -m "${ZARN_PEGASUS_HOME:-$brokers_dir/pegasus}")
export PEGASUS_HOME
port=${ZARN_PEGASUS_PORT:-25988}
[ -x "$PEGASUS_HOME/bin/cimserver" ] ||
  fail "no OpenPegasus in $PEGASUS_HOME (build it with scripts/brokers/build-brokers.sh pegasus SRC, or set ZARN_PEGASUS_HOME)"
export PATH="$PEGASUS_HOME/bin:$PATH"
export LD_LIBRARY_PATH="$PEGASUS_HOME/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
broker_name="OpenPegasus"
broker_url="http://127.0.0.1:$port"

cimserver_running() { cimserver --status 2>/dev/null | grep -qi 'is running'; }
cimserver_running && fail "a cimserver of $PEGASUS_HOME runs already; stop it first (cimserver -s)"
port_free "$port" || fail "port $port is taken; set ZARN_PEGASUS_PORT"

install_project pegasus
configure_tool "$broker_url"

# The broker's configuration is put back as it was at the end.
planned=$PEGASUS_HOME/cimserver_planned.conf
saved_planned=$(mktemp)
cp "$planned" "$saved_planned"
registered=0
started=0
# start_broker and stop_broker are also there for scenarios.
start_broker() {
  # The provider agent inherits cimserver's environment.
  ZARN_ROOT=$root cimserver
  started=1
  wait_until 120 wbemcli ecn "$broker_url/root/PG_InterOp" || fail "cimserver does not answer on port $port"
}

stop_broker() {
  cimserver -s || true
  wait_until 60 bash -c '! cimserver --status 2>/dev/null | grep -qi "is running"' ||
    echo "cimserver did not stop within 60 s" >&2
  started=0
}

cleanup() {
  local status=$?
  if [ "${ZARN_KEEP:-0}" = 1 ] && [ "$started" = 1 ]; then
    say "Left running (ZARN_KEEP=1): PEGASUS_HOME=$PEGASUS_HOME $PEGASUS_HOME/bin/cimserver -s stops it; ZARN_ROOT=$root $root/bin/zarn-register pegasus --unregister (while it runs) takes the module out"
    return $status
  fi
  say "Cleaning up"
  if [ "$registered" = 1 ]; then
    ZARN_ROOT=$root "$root/bin/zarn-register" pegasus --unregister || true
  fi
  [ "$started" = 0 ] || stop_broker
  cp "$saved_planned" "$planned"
  rm -f "$saved_planned"
  return $status
}
trap cleanup EXIT

say "Configuring and starting cimserver ($PEGASUS_HOME) on 127.0.0.1:$port"
cimconfig -p -s "httpPort=$port"
cimconfig -p -s enableHttpConnection=true
cimconfig -p -s enableHttpsConnection=false
cimconfig -p -s enableAuthentication=false
cimconfig -p -s listenAddress=127.0.0.1
cimconfig -p -s "providerDir=$PEGASUS_HOME/lib:$root/lib/cmpi"
start_broker
cimserver --version | sed 's/^/cimserver version /'
show_listening "$port"

say "Putting the module into the broker"
# A run that ended without its clean-up may have left the module registered.
ZARN_ROOT=$root "$root/bin/zarn-register" pegasus --unregister >/dev/null 2>&1 || true
registered=1
ZARN_ROOT=$root "$root/bin/zarn-register" pegasus
show cimprovider -l -s

for scenario in "${scenarios[@]}"; do
  run_scenario "$scenario"
done

say "The broker's provider agents with the module loaded"
[ "$started" = 1 ] || start_broker
# shellcheck disable=SC2046
show_module_processes $(ps -o pid= -C cimprovagt)
show_module_log
