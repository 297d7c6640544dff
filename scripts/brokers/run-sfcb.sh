#!/usr/bin/env bash
# Shows the module at work inside a real sblim-sfcb: builds and installs this
# project into a private root, stages the module's class MOF and .reg file in
# the broker's root/cimv2 the way a packaged install does (zarn-register sfcb:
# sfcbstage, sfcbrepos -f), starts sfcbd with a private copy of its sfcb.cfg
# (providerDirs with the root's lib/cmpi, 127.0.0.1 only, its own port and
# sockets, no authentication), runs the scenarios with wbemcli (and pywbemcli
# when there), then stops the broker and unstages the module again.
#
#   bash scripts/brokers/run-sfcb.sh [SCENARIO...]     (default: smoke)
#
# The broker is not built here (build-brokers.sh sfcb does that):
#   ZARN_SFCB_PREFIX  its install prefix (default BROKERS/sfcb)
#   ZARN_SFCB_PORT    the HTTP port it gets (default 15988)
# and the settings of common.sh. Scenarios are scripts/brokers/scenarios/*.sh.
# Not for CI: it needs the broker built and runs it as root.
# shellcheck source=scripts/brokers/common.sh
source "$(dirname "$0")/common.sh"

scenarios=("$@")
[ "${#scenarios[@]}" -gt 0 ] || scenarios=(smoke)
for scenario in "${scenarios[@]}"; do
  [ -f "$scripts_dir/scenarios/$scenario.sh" ] || run_scenario "$scenario"
done
prefix=$(realpath -m "${ZARN_SFCB_PREFIX:-$brokers_dir/sfcb}")
port=${ZARN_SFCB_PORT:-15988}
[ -x "$prefix/sbin/sfcbd" ] ||
  fail "no sblim-sfcb in $prefix (build it with scripts/brokers/build-brokers.sh sfcb ..., or set ZARN_SFCB_PREFIX)"
export PATH="$prefix/bin:$prefix/sbin:$PATH"
broker_name="sblim-sfcb"
broker_url="http://127.0.0.1:$port"
port_free "$port" || fail "port $port is taken; set ZARN_SFCB_PORT"

install_project sfcb
configure_tool "$broker_url"

# The broker's own sfcb.cfg stays as it is: sfcbd gets a copy.
state=$build_dir/sfcb-$port
rm -rf "$state"
mkdir -p "$state"
config=$state/sfcb.cfg
provider_dirs=$(sed -n 's/^ *providerDirs: *//p' "$prefix/etc/sfcb/sfcb.cfg")
sed -e '/^ *\(httpPort\|enableHttp\|enableHttps\|httpLocalOnly\|doBasicAuth\|providerDirs\|httpSocketPath\|localSocketPath\):/d' \
  "$prefix/etc/sfcb/sfcb.cfg" > "$config"
cat >> "$config" <<EOF
enableHttp: true
httpPort: $port
httpLocalOnly: true
enableHttps: false
doBasicAuth: false
providerDirs: ${provider_dirs:-$prefix/lib/sfcb} $root/lib/cmpi
httpSocketPath: $state/http.socket
localSocketPath: $state/local.socket
EOF
broker_log=$state/sfcbd.log

staged=0
sfcbd_pid=

# start_broker and stop_broker are also there for scenarios.
start_broker() {
  # Its own session and process group, so that stopping it ends its children.
  ZARN_ROOT=$root setsid sfcbd -c "$config" >>"$broker_log" 2>&1 &
  sfcbd_pid=$!
  if ! wait_until 60 wbemcli ecn "$broker_url/root/interop"; then
    cat "$broker_log" >&2
    fail "sfcbd does not answer on port $port"
  fi
}

stop_broker() {
  [ -n "$sfcbd_pid" ] || return 0
  # sfcbd and its provider and HTTP processes share its process group.
  kill -TERM -- "-$sfcbd_pid" 2>/dev/null || true
  wait_until 30 bash -c "! kill -0 -- -$sfcbd_pid" || kill -KILL -- "-$sfcbd_pid" 2>/dev/null || true
  wait "$sfcbd_pid" 2>/dev/null || true
  sfcbd_pid=
}

cleanup() {
  local status=$?
  if [ "${ZARN_KEEP:-0}" = 1 ] && [ -n "$sfcbd_pid" ]; then
    say "Left running (ZARN_KEEP=1): kill -TERM -- -$sfcbd_pid stops it; ZARN_ROOT=$root PATH=$prefix/bin:\$PATH $root/bin/zarn-register sfcb --unregister unstages the module"
    return $status
  fi
  say "Cleaning up"
  if [ -n "$sfcbd_pid" ]; then
    stop_broker
    echo "sfcbd stopped (its log: $broker_log)"
  fi
  if [ "$staged" = 1 ]; then
    ZARN_ROOT=$root "$root/bin/zarn-register" sfcb --unregister || true
  fi
  return $status
}
trap cleanup EXIT

say "Putting the module into the broker ($prefix)"
# A run that ended without its clean-up may have left the module staged.
ZARN_ROOT=$root "$root/bin/zarn-register" sfcb --unregister >/dev/null 2>&1 || true
staged=1
ZARN_ROOT=$root "$root/bin/zarn-register" sfcb

say "Starting sfcbd on 127.0.0.1:$port (configuration $config)"
: >"$broker_log"
start_broker
sfcbd --version | head -n 1
show_listening "$port"

for scenario in "${scenarios[@]}"; do
  run_scenario "$scenario"
done

say "The broker's processes with the module loaded"
[ -n "$sfcbd_pid" ] || start_broker
# shellcheck disable=SC2046
show_module_processes $(ps -o pid= -g "$sfcbd_pid")
show_module_log
