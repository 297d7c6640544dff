# shellcheck shell=bash
# What a broker restart keeps: a failed run's outcome and a suspended job
# are there again after the broker stopped and started (the provider process
# starts anew with the first request), and a finished job whose
# TimeBeforeRemoval passed while the broker was down is gone.
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

finished() {  # ID
  local state
  state=$(job_property "$1" JobState)
  [ "$state" = 7 ] || [ "$state" = 10 ]
}

scenario_main() {
  if ! has_job_control; then
    echo "This module offers no job control (RequestStateChange is not in its class MOF): nothing to show."
    return 0
  fi
  local failed suspended short
  say "Before the restart: a failed run, a suspended job, a finished job kept for 10 s"
  failed=$(create_job "root/cimv2:ZARN_NoSuchClass" NoSuchMethod "JobRunTimes=2,RunStartInterval=$(time_of_day_passed)") ||
    { echo "Create failed"; return 1; }
  job_method "$failed" RequestStateChange RequestedState=2
  wait_until 120 run_ended "$failed" || echo "the run did not end within 120 s"
  suspended=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken "JobRunTimes=0,RunStartInterval=$(time_of_day_passed)") ||
    { echo "Create failed"; return 1; }
  job_method "$suspended" RequestStateChange RequestedState=3
  short=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken \
    "JobRunTimes=1,TimeBeforeRemoval=00000000000010.000000:000,RunStartInterval=$(time_of_day_passed)") ||
    { echo "Create failed"; return 1; }
  job_method "$short" RequestStateChange RequestedState=2
  wait_until 60 finished "$short" || echo "the run did not end within 60 s"
  local code description
  code=$(job_property "$failed" ErrorCode)
  description=$(job_property "$failed" ErrorDescription)
  echo "$failed: JobState $(job_property "$failed" JobState), ErrorCode ${code:-null}, ErrorDescription ${description:-null}"
  echo "$suspended: JobState $(job_property "$suspended" JobState)"
  echo "$short: JobState $(job_property "$short" JobState), TimeBeforeRemoval $(job_property "$short" TimeBeforeRemoval)"

  say "Restarting the broker; the finished job's 10 s pass while it is down"
  local down=$SECONDS
  stop_broker
  echo "stopped"
  while [ $((SECONDS - down)) -lt 12 ]; do sleep 1; done
  start_broker
  echo "started again, $((SECONDS - down)) s later"

  say "After the restart"
  wbem ein "$job_class"
  expect "$failed ErrorCode" "$code" "$(job_property "$failed" ErrorCode)"
  expect "$failed ErrorDescription" "$description" "$(job_property "$failed" ErrorDescription)"
  expect "$suspended JobState" 5 "$(job_property "$suspended" JobState)"
  if job_exists "$short"; then
    echo "$short is still there, JobState $(job_property "$short" JobState), expected it gone"
  else
    echo "$short is gone (as expected)"
  fi

  say "Deleting what is left"
  local id
  for id in "$failed" "$suspended" "$short"; do
    job_exists "$id" && delete_job "$id"
  done
  wbem ein "$job_class"
}
