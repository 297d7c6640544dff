# shellcheck shell=bash
# Job control beyond suspend and start, and what a job's last run leaves:
# Terminate and Kill of waiting jobs, the changes refused (a state that makes
# no sense, a RequestedState or TimeoutPeriod not offered), KillJob with
# DeleteOnKill, and a job's last run kept as Completed (7) or Exception (10)
# for its TimeBeforeRemoval.
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

# A recurring job that within the scenario runs only when told to.
idle_job() {
  create_job "root/cimv2:ZARN_Authentication" CreateSessionToken "JobRunTimes=0,RunStartInterval=$(time_of_day_passed)"
}

# Calls RequestStateChange and checks its return value and the state left.
state_change() {  # ID REQUESTED RETURN STATE [Name=value ...]
  local id=$1 requested=$2 want_return=$3 want_state=$4
  shift 4
  job_method "$id" RequestStateChange "RequestedState=$requested" "$@"
  expect "RequestStateChange($requested${*:+, $*}) returned" "$want_return" "$last_return"
  expect "JobState" "$want_state" "$(job_property "$id" JobState)"
}

# The job's last run has ended and it is kept as Completed or Exception.
last_run_kept() {  # ID
  local state
  state=$(job_property "$1" JobState)
  [ "$state" = 7 ] || [ "$state" = 10 ]
}

scenario_main() {
  if ! has_job_control; then
    echo "This module offers no job control (RequestStateChange is not in its class MOF): nothing to show."
    return 0
  fi
  local a b c
  say "Terminate a waiting job (8), then Start it: refused (4097)"
  a=$(idle_job) || { echo "Create failed"; return 1; }
  state_change "$a" 4 0 8
  state_change "$a" 2 4097 8

  say "Values not offered: RequestedState 6 (5), a TimeoutPeriod (4098)"
  b=$(idle_job) || { echo "Create failed"; return 1; }
  state_change "$b" 6 5 2
  state_change "$b" 3 4098 2 TimeoutPeriod=00000000000010.000000:000

  say "KillJob: without DeleteOnKill the job stays Killed (9); with it the job goes"
  job_method "$b" KillJob DeleteOnKill=false
  expect "KillJob(DeleteOnKill=false) returned" 0 "$last_return"
  expect "JobState" 9 "$(job_property "$b" JobState)"
  c=$(idle_job) || { echo "Create failed"; return 1; }
  job_method "$c" KillJob DeleteOnKill=true
  expect "KillJob(DeleteOnKill=true) returned" 0 "$last_return"
  if job_exists "$c"; then echo "The job is still there."; else echo "The job is gone (as expected)."; fi

  say "A job's last run is kept: Completed (7) when it worked, Exception (10) when it failed"
  local good bad id
  good=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken \
    "JobRunTimes=1,TimeBeforeRemoval=00000000001000.000000:000,RunStartInterval=$(time_of_day_passed)") ||
    { echo "Create failed"; return 1; }
  bad=$(create_job "root/cimv2:ZARN_NoSuchClass" NoSuchMethod \
    "JobRunTimes=1,TimeBeforeRemoval=00000000001000.000000:000,RunStartInterval=$(time_of_day_passed)") ||
    { echo "Create failed"; return 1; }
  for id in "$good" "$bad"; do
    job_method "$id" RequestStateChange RequestedState=2
  done
  for id in "$good" "$bad"; do
    wait_until 120 last_run_kept "$id" || echo "$id did not end within 120 s"
    show_job "$id"
  done
  expect "JobState after the last run that worked" 7 "$(job_property "$good" JobState)"
  expect "JobState after the last run that failed" 10 "$(job_property "$bad" JobState)"

  say "Deleting what is left"
  for id in "$a" "$b" "$good" "$bad"; do
    job_exists "$id" && delete_job "$id"
  done
  wbem ein "$job_class"
}
