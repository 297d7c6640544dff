# shellcheck shell=bash
# The module answers in the broker: its classes, the scheduler service, a job
# created, enumerated and deleted, and a session token.
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

scenario_main() {
  printf '\n$ wbemcli ecn %s | grep ZARN_\n' "'$broker_url/$namespace'"
  timeout 120 wbemcli ecn "$broker_url/$namespace" | tr ' ' '\n' | grep ZARN_ || echo "(no ZARN classes)"
  wbem -nl ei ZARN_SchedulerService
  wbem cm ZARN_Authentication CreateSessionToken

  local id
  id=$(create_job "root/cimv2:ZARN_Authentication" CreateSessionToken "JobRunTimes=1,RunStartInterval=00000000030000.000000:000") ||
    { echo "Create failed"; return 1; }
  wbem ein "$job_class"
  show_job "$id"
  delete_job "$id"
  wbem ein "$job_class"
}
