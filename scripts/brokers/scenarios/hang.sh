# shellcheck shell=bash
# A run that hangs, ended from outside: the method-invocation tool is pointed
# at a listener that accepts and never answers, a job is run now and ended by
# RequestStateChange(4) Terminate (JobState 8) and another by
# RequestStateChange(5) Kill (JobState 9). Shows how long each took, that no
# process of the run is left, and that the broker's provider process still
# answers.
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

# The run's processes: the tool below this root, wherever the broker started
# it.
run_processes() {
  ps -eo pid,pgid,etimes,args | awk -v tool="$root/share/zarn/zarn_invoke_method" 'index($0, tool) && !/awk/'
}

no_run_process() { [ -z "$(run_processes)" ]; }

job_state_is() {  # ID STATE
  [ "$(job_property "$1" JobState)" = "$2" ]
}

# Runs a job whose call hangs, ends it with REQUESTED and reports.
end_hanging_run() {  # REQUESTED NAME STATE
  local requested=$1 name=$2 want=$3 id
  id=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken \
    "JobRunTimes=0,RunStartInterval=$(time_of_day_passed)") || { echo "Create failed"; return 1; }
  job_method "$id" RequestStateChange RequestedState=2
  if ! wait_until 60 job_state_is "$id" 4; then
    echo "The run did not start (JobState $(job_property "$id" JobState))"
    delete_job "$id"
    return 0
  fi
  echo "Running (JobState 4); the run's processes:"
  run_processes | sed 's/^/  /'
  local start=$SECONDS
  job_method "$id" RequestStateChange "RequestedState=$requested"
  echo "RequestStateChange($requested) $name returned ${last_return:-nothing}"
  if wait_until 60 job_state_is "$id" "$want"; then
    echo "JobState $want after about $((SECONDS - start)) s"
  else
    echo "JobState $(job_property "$id" JobState) after 60 s, expected $want"
  fi
  if wait_until 30 no_run_process; then
    echo "No process of the run is left (as expected)."
  else
    echo "Processes of the run still there:"
    run_processes | sed 's/^/  /'
  fi
  show_job "$id"
  delete_job "$id"
}

scenario_main() {
  if ! has_job_control; then
    echo "This module offers no job control (RequestStateChange is not in its class MOF): nothing to show."
    return 0
  fi
  local port_file listener
  port_file=$(mktemp)
  # Accepts connections and never answers.
  /usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
while True:
    held.append(s.accept()[0])
' >"$port_file" &
  listener=$!
  wait_until 10 test -s "$port_file" || { echo "the silent listener did not start"; kill "$listener"; return 1; }
  local silent_url
  silent_url="http://127.0.0.1:$(cat "$port_file")"
  rm -f "$port_file"
  say "The tool now calls $silent_url, which never answers"
  set_tool_url "$silent_url"

  say "Terminate a run in progress"
  end_hanging_run 4 Terminate 8
  say "Kill a run in progress"
  end_hanging_run 5 Kill 9

  set_tool_url "$broker_url"
  kill "$listener" 2>/dev/null || true
  wait "$listener" 2>/dev/null || true
  say "The broker's provider process still answers"
  wbem ein "$job_class"
  wbem -nl ei ZARN_SchedulerService
}
