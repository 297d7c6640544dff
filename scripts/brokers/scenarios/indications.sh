# shellcheck shell=bash
# Being told of a job's runs: a subscription made over CIM-XML with pywbemcli
# (a listener destination, a filter on CIM_InstModification of jobs, the
# subscription joining them, all in the broker's interop namespace) and a
# pywbemlistener that writes what arrives. A job is started by job control;
# its run's start and end arrive as CIM_InstModification with the job as
# SourceInstance. The subscription and the listener go again at the end.
#
# Needs pywbemcli and pywbemlistener (ZARN_PYWBEM_VENV); the listener's port
# is ZARN_LISTENER_PORT (default 15999); ZARN_INDICATION_QUERY replaces the
# filter's query, ZARN_INDICATION_LANGUAGE its language (default WQL, and
# DMTF:CQL in OpenPegasus, whose WQL knows no ISA).
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

indication_listener=
indication_subscribed=0
listener_log=/dev/null

# The subscription, then the filter and the destination (which the broker
# keeps while a subscription names them); "quiet" shows nothing.
indications_remove_subscription() {  # [quiet]
  local cli=("$venv_dir/bin/pywbemcli" --server "$broker_url" --default-namespace "$namespace" subscription)
  if [ "${1:-}" = quiet ]; then
    timeout 60 "${cli[@]}" remove-subscription zarn-events zarn-events >/dev/null 2>&1 || true
    timeout 60 "${cli[@]}" remove-filter zarn-events --permanent >/dev/null 2>&1 || true
    timeout 60 "${cli[@]}" remove-destination zarn-events --permanent >/dev/null 2>&1 || true
    return 0
  fi
  pywbem subscription remove-subscription zarn-events zarn-events
  pywbem subscription remove-filter zarn-events --permanent
  pywbem subscription remove-destination zarn-events --permanent
}

indications_cleanup() {
  if [ "$indication_subscribed" = 1 ]; then
    indications_remove_subscription
    indication_subscribed=0
  fi
  if [ -n "$indication_listener" ]; then
    printf '\n$ pywbemlistener stop %s\n' "$indication_listener"
    timeout 60 pywbemlistener stop "$indication_listener" </dev/null >>"$listener_log" 2>&1 || true
    tail -n 5 "$listener_log"
    indication_listener=
  fi
}

scenario_main() {
  if ! have_pywbemcli || [ ! -x "$venv_dir/bin/pywbemlistener" ]; then
    echo "No pywbemcli and pywbemlistener in $venv_dir: nothing to show."
    return 0
  fi
  # pywbemlistener start runs "pywbemlistener run" by name.
  export PATH="$venv_dir/bin:$PATH"
  local port=${ZARN_LISTENER_PORT:-15999}
  local received=$build_dir/indications-$port.txt
  : >"$received"
  port_free "$port" || { echo "port $port is taken; set ZARN_LISTENER_PORT"; return 1; }

  say "A listener on 127.0.0.1:$port that writes what arrives to $received"
  indication_listener=zarn-events-$port
  listener_log=$build_dir/listener-$port.log
  # Not through show: the listener it starts keeps the output open, and a
  # capture of it would wait for the listener's end.
  printf '\n$ %s\n' "$(quote_args pywbemlistener start "$indication_listener" --port "$port" --scheme http --indi-file "$received")"
  timeout 60 pywbemlistener start "$indication_listener" --port "$port" --scheme http --indi-file "$received" \
    </dev/null >"$listener_log" 2>&1 || { cat "$listener_log"; indication_listener=; return 1; }
  cat "$listener_log"

  say "The subscription: destination, filter on the runs of jobs, and the two joined"
  # The brokers keep subscriptions across restarts: an earlier run's goes first.
  indication_subscribed=1
  indications_remove_subscription quiet
  pywbem subscription add-destination zarn-events --listener-url "http://127.0.0.1:$port" --permanent
  # OpenPegasus's WQL has no ISA; its DMTF:CQL has.
  local language=WQL
  [ "$broker_name" != OpenPegasus ] || language=DMTF:CQL
  language=${ZARN_INDICATION_LANGUAGE:-$language}
  pywbem subscription add-filter zarn-events --permanent --source-namespaces "$namespace" \
    --query-language "$language" \
    -q "${ZARN_INDICATION_QUERY:-SELECT * FROM CIM_InstModification WHERE SourceInstance ISA $job_class}"
  pywbem subscription add-subscription zarn-events zarn-events --permanent
  pywbem subscription list-subscriptions --type permanent

  say "A job started by job control: its run's start and end are sent to the listener"
  local id
  id=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken \
    "JobRunTimes=0,RunStartInterval=$(time_of_day_passed)") || { echo "Create failed"; indications_cleanup; return 1; }
  job_method "$id" RequestStateChange RequestedState=2
  expect "RequestStateChange(2) returned" 0 "$last_return"
  if wait_until 60 grep -q "ZARN_ScheduledJob" "$received"; then
    # The end follows the start; give it the run's time to come.
    wait_until 30 bash -c "[ \$(grep -c CIM_InstModification '$received') -ge 2 ]" || true
    echo "Received (pywbemlistener --indi-file):"
    cat "$received"
  else
    echo "Nothing arrived within 60 s. The listener's file:"
    cat "$received"
  fi
  delete_job "$id"
  indications_cleanup
}
