# shellcheck shell=bash
# Helpers for scenarios about scheduled jobs (sourced by the scenarios that use them).

job_class=ZARN_ScheduledJob
# The properties a person looks at to see how a job stands and how its last
# run went.
job_properties=(InstanceID JobState ErrorCode ErrorDescription StartTime ElapsedTime
  TimeOfLastStateChange TimeBeforeRemoval JobRunTimes RunStartInterval ObjectPath MethodName JobStatus)

job_path() { printf '%s.InstanceID="%s"' "$job_class" "$1"; }

# Creates a job with wbemcli; ARGS are the Create parameters after
# ObjectPath and MethodName (Name=value,...). Prints the new InstanceID.
# wbemcli splits its parameters at commas and cannot pass a value holding
# `",`, so the object path goes last.
create_job() {  # OBJECTPATH METHOD [ARGS]
  local params="Create.MethodName=$2${3:+,$3},ObjectPath=$1"
  printf '\n$ wbemcli cm %s %s\n' "$broker_url/$namespace:$job_class" "'$params'" >&2
  local out status=0
  out=$(timeout 120 wbemcli cm "$broker_url/$namespace:$job_class" "$params" 2>&1) || status=$?
  printf '%s\n' "$out" >&2
  [ "$status" -eq 0 ] || { printf '(exit status %d)\n' "$status" >&2; return 1; }
  local id
  id=$(printf '%s\n' "$out" | sed -n 's/.*InstanceID[^:]*: *"\{0,1\}\([^",]*\)"\{0,1\}.*/\1/p' | head -n 1)
  [ -n "$id" ] || { echo "no InstanceID in the answer" >&2; return 1; }
  printf '%s\n' "$id"
}

# One property of a job as wbemcli prints it (empty when null or absent).
job_property() {  # ID NAME
  timeout 60 wbemcli -nl gi "$broker_url/$namespace:$(job_path "$1")" 2>/dev/null |
    sed -n "s/^-$2=//p" | head -n 1 | sed 's/^"//; s/"$//'
}

job_exists() {  # ID
  timeout 60 wbemcli ein "$broker_url/$namespace:$job_class" 2>/dev/null | grep -qF "InstanceID=\"$1\""
}

# The job's state and outcome, by both clients when pywbemcli is there.
show_job() {  # ID
  local id=$1
  local pattern
  pattern=$(printf '%s|' "${job_properties[@]}")
  printf '\n$ wbemcli -nl gi %s  (the properties that tell how it stands)\n' "'$broker_url/$namespace:$(job_path "$id")'"
  timeout 60 wbemcli -nl gi "$broker_url/$namespace:$(job_path "$id")" |
    awk -v re="^-(${pattern%|})=" '$0 ~ re { on = 1; print; next } /^-/ { on = 0 } on { print }' ||
    echo "(exit status $?)"
  if have_pywbemcli; then
    local pl
    pl=$(IFS=,; echo "${job_properties[*]}")
    pywbem -o mof instance get "$(job_path "$id")" --pl "$pl"
  fi
}

# Invokes a method on a job with pywbemcli when there (it types the
# parameters from the class), else with wbemcli. The method's return value
# is left in last_return (empty when the call failed).
last_return=
job_method() {  # ID METHOD [Name=value ...]
  local id=$1 method=$2
  shift 2
  if have_pywbemcli; then
    local args=()
    for p in "$@"; do args+=(-p "$p"); done
    pywbem instance invokemethod "$(job_path "$id")" "$method" "${args[@]}"
    last_return=$(printf '%s\n' "$last_output" | sed -n 's/^ReturnValue=\([0-9]*\).*/\1/p' | head -n 1)
  else
    local params=$method
    [ "$#" -eq 0 ] || params="$method.$(IFS=,; echo "$*")"
    show wbemcli cm "$broker_url/$namespace:$(job_path "$id")" "$params"
    last_return=$(printf '%s\n' "$last_output" | sed -n "s/.* $method: \([0-9]*\).*/\1/p" | head -n 1)
  fi
  [ "$last_status" -eq 0 ] || last_return=
}

# Waits for the job's run to have ended: its output or its outcome is there
# and it is not running (JobState 4).
run_ended() {  # ID
  local state
  state=$(job_property "$1" JobState)
  [ -n "$state" ] && [ "$state" != 4 ] || return 1
  [ -n "$(job_property "$1" JobStatus)" ] || [ -n "$(job_property "$1" ErrorCode)" ]
}

# Says whether what a step left is what it should have.
expect() {  # WHAT EXPECTED GOT
  if [ "$2" = "$3" ]; then
    printf '%s: %s (as expected)\n' "$1" "${3:-null}"
  else
    printf '%s: %s, expected %s\n' "$1" "${3:-null}" "$2"
  fi
}

# True when the module offers the job-control methods CIM_ConcreteJob
# defines (the class MOF the install brought overrides them).
has_job_control() {
  grep -q 'RequestStateChange' "$schema_dir/ZARN_Internal_Module.mof"
}

delete_job() {  # ID
  show wbemcli cm "$broker_url/$namespace:$(job_path "$1")" Delete
}

# The time of day SECONDS from now as a CIM interval, for RunStartInterval.
# Near midnight it waits for the new day rather than schedule for tomorrow.
time_of_day_in() {  # SECONDS
  while [ "$(date -d "+$(($1 + 3)) seconds" +%j)" != "$(date +%j)" ]; do sleep 1; done
  printf '00000000%s.000000:000' "$(date -d "+$1 seconds" +%H%M%S)"
}

# A time of day that has just passed, as a CIM interval: a job given it runs
# next nearly a day later, so within a scenario only "run now" runs it.
time_of_day_passed() {
  printf '00000000%s.000000:000' "$(date -d '-1 minute' +%H%M%S)"
}
