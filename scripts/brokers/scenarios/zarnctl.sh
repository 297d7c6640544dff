# shellcheck shell=bash
# The command line for jobs against the broker: zarnctl (from the private
# root) lists the jobs, creates one from a rule in words, finds it in the JSON
# list, runs it now, waits for its run's outcome, shows it, deletes it and
# lists again; a rule that cannot be a time is refused before anything is
# sent. Each step's exit status is checked.
# The brokers run without authentication here; for one that asks for a login,
# ZARN_CTL_USER names the user and the password comes, as zarnctl takes it,
# from ZARN_PASSWORD in the environment (never from the command line).
# shellcheck source=scripts/brokers/jobs.sh
source "$scripts_dir/jobs.sh"

# zarnctl with the broker's URL and namespace, as a person would type it.
ctl() {
  local opts=(--url "$broker_url" --namespace "$namespace")
  [ -z "${ZARN_CTL_USER:-}" ] || opts+=(--user "$ZARN_CTL_USER")
  show "$root/bin/zarnctl" "${opts[@]}" "$@"
}

# The same, quietly: its standard output only.
ctl_quiet() {
  local opts=(--url "$broker_url" --namespace "$namespace")
  [ -z "${ZARN_CTL_USER:-}" ] || opts+=(--user "$ZARN_CTL_USER")
  timeout 60 "$root/bin/zarnctl" "${opts[@]}" "$@" 2>/dev/null
}

# The step's exit status is what it should be.
expect_status() {  # WHAT STATUS
  expect "$1: exit status" "$2" "$last_status"
}

# How many jobs `list --all --output json` has (empty when it failed).
job_count() {
  ctl_quiet list --all --output json | jq -r '.count'
}

# The run's outcome is there and the job is not running (JobState 4).
run_outcome_shown() {  # ID
  ctl_quiet show "$1" --output json |
    jq -e '.result != null and .job_state != 4 and .last != null' >/dev/null
}

scenario_main() {
  [ -x "$root/bin/zarnctl" ] || { echo "No zarnctl in $root/bin: nothing to show."; return 1; }
  command -v jq >/dev/null || { echo "This scenario reads zarnctl's JSON with jq (apt-get install jq)."; return 1; }
  # A time of day that has just passed: the job's next run is nearly a day
  # away, so within the scenario only "run now" runs it.
  local at target id short before
  at=$(date -d '-1 minute' +%H:%M)
  target='root/cimv2:ZARN_SchedulerService.SystemCreationClassName="ZARN_SchedulerService",SystemName="ZARN",CreationClassName="ZARN_SchedulerService",Name="Scheduler Service"'

  say "The jobs the broker has now"
  ctl list
  expect_status "list" 0

  say "A job in words: daily at $at, two runs, the scheduler service's StartService (harmless: it runs already)"
  ctl create --at "$at" --runs 2 "$target" StartService
  expect_status "create" 0
  id=$(printf '%s\n' "$last_output" | sed -n 's/^Created job [^ ]* (\([^)]*\)).*/\1/p' | head -n 1)
  short=$(printf '%s\n' "$last_output" | sed -n 's/^Created job \([^ ]*\) .*/\1/p' | head -n 1)
  [ -n "$id" ] || { echo "No job ID in create's answer."; return 1; }
  echo "The new job: $short ($id)"

  say "The new job in the JSON list"
  ctl list --all --output json
  expect_status "list --all --output json" 0
  printf '%s\n' "$last_output" |
    jq -r --arg id "$id" '.jobs[] | select(.id == $id) |
      "Listed: \(.short_id) \(.state), next \(.next), runs left \(.runs_left), rule \"\(.rule)\", \(.method) on \(.object_path)"' ||
    echo "(the JSON cannot be read)"
  expect "The new job in the list" "$id" \
    "$(printf '%s\n' "$last_output" | jq -r --arg id "$id" '.jobs[] | select(.id == $id) | .id' 2>/dev/null)"
  expect "Its rule" "daily $at" \
    "$(printf '%s\n' "$last_output" | jq -r --arg id "$id" '.jobs[] | select(.id == $id) | .rule' 2>/dev/null)"
  expect "Its runs left" 2 \
    "$(printf '%s\n' "$last_output" | jq -r --arg id "$id" '.jobs[] | select(.id == $id) | .runs_left' 2>/dev/null)"

  say "A mistake: hour 25 is refused before anything is sent"
  before=$(job_count)
  ctl create --at 25:00 p m
  expect_status "create --at 25:00" 2
  expect "Jobs after the refusal" "$before" "$(job_count)"
  # Sent to a port where nothing listens it would end in 3 (cannot reach).
  show "$root/bin/zarnctl" --url http://127.0.0.1:1 create --at 25:00 p m
  expect_status "create --at 25:00 against no host" 2

  say "Run it now, and wait for its outcome"
  ctl run "$short"
  expect_status "run" 0
  printf '\n(polling zarnctl show %s --output json until the run has ended, at most 180 s)\n' "$short"
  wait_until 180 run_outcome_shown "$id" || echo "No outcome within 180 s."
  ctl show "$short"
  expect_status "show" 0
  local shown
  shown=$(ctl_quiet show "$short" --output json)
  expect "The run's result" ok "$(printf '%s\n' "$shown" | jq -r '.result')"
  expect "Its runs left after the run" 1 "$(printf '%s\n' "$shown" | jq -r '.runs_left')"
  expect "Its state" waiting "$(printf '%s\n' "$shown" | jq -r '.state')"

  say "Delete it: the list no longer has it"
  ctl delete "$short"
  expect_status "delete" 0
  ctl list --all
  expect_status "list --all" 0
  if ctl_quiet list --all --output json | jq -e --arg id "$id" 'any(.jobs[]; .id == $id)' >/dev/null; then
    echo "The job is still there."
  else
    echo "The job is gone (as expected)."
  fi
}
