# shellcheck shell=bash
# How a run ended and steering a job: a job whose call fails is run (now, by
# RequestStateChange(2) where the module offers job control, else at a time
# of day a few seconds ahead) and its JobState, ErrorCode and
# ErrorDescription are shown; then a recurring job is suspended
# (RequestStateChange(3), JobState 5) and started again
# (RequestStateChange(2), JobState 2).
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

scenario_main() {
  local control=0
  # The class MOF the install brought says whether the job offers its
  # inherited job-control methods.
  has_job_control && control=1
  # A time of day that has just passed: the job's next scheduled run is
  # nearly a day away, so only "run now" runs it.
  local passed
  passed=$(time_of_day_passed)

  say "A job whose call fails (an object path that does not exist)"
  local at=$passed
  [ "$control" = 1 ] || at=$(time_of_day_in 5)
  local failing
  failing=$(create_job "root/cimv2:ZARN_NoSuchClass" NoSuchMethod "JobRunTimes=2,RunStartInterval=$at") ||
    { echo "Create failed"; return 1; }
  show_job "$failing"
  local due=1
  if [ "$control" = 1 ]; then
    say "Run it now: RequestStateChange(RequestedState=2) on the waiting job"
    job_method "$failing" RequestStateChange RequestedState=2
    if [ "$last_status" -ne 0 ]; then
      echo "Run now was refused; the job's next scheduled run is a day away."
      due=0
    fi
  else
    say "This module has no job control (RequestStateChange is not in its class MOF): waiting for the run at ${at:8:2}:${at:10:2}:${at:12:2}"
    job_method "$failing" RequestStateChange RequestedState=2
  fi
  if [ "$due" = 1 ]; then
    if wait_until 120 run_ended "$failing"; then
      echo "The run ended."
    else
      echo "The run did not end within 120 s."
    fi
  fi
  show_job "$failing"
  local code
  code=$(job_property "$failing" ErrorCode)
  if [ "$due" = 0 ]; then
    echo "No run happened: there is no outcome to tell."
  elif [ -n "$code" ] && [ "$code" != 0 ]; then
    echo "A failed run: ErrorCode $code, ErrorDescription: $(job_property "$failing" ErrorDescription)"
  else
    echo "The failed run is not told apart: ErrorCode ${code:-null}, JobState $(job_property "$failing" JobState)"
  fi

  say "A recurring job (JobRunTimes=0): Suspend and Start"
  local recurring
  recurring=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken "JobRunTimes=0,RunStartInterval=$passed") ||
    { echo "Create failed"; delete_job "$failing"; return 1; }
  expect "JobState after Create" 2 "$(job_property "$recurring" JobState)"
  job_method "$recurring" RequestStateChange RequestedState=3
  expect "RequestStateChange(3) returned" 0 "$last_return"
  expect "JobState after RequestStateChange(3) Suspend" 5 "$(job_property "$recurring" JobState)"
  job_method "$recurring" RequestStateChange RequestedState=2
  expect "RequestStateChange(2) returned" 0 "$last_return"
  expect "JobState after RequestStateChange(2) Start" 2 "$(job_property "$recurring" JobState)"
  show_job "$recurring"

  say "Deleting both jobs"
  delete_job "$failing"
  delete_job "$recurring"
  wbem ein "$job_class"
}
