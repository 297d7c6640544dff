#!/usr/bin/env bash
# The main job: builds the module and its CIM-XML host, installs both into a
# self-contained installation root (build/demo-root, or the directory given as
# first argument), starts zarn-cimd with the module, and shows the product at
# work with sblim-wbemcli as the client: the classes, the scheduler service, a
# scheduled job due a few seconds later, its run and its JobStatus.
#
#   bash scripts/run-demo.sh [ROOT]
#
# ZARN_DEMO_PORT chooses the port (default 5988), ZARN_BUILD_DIR the build
# directory (default build). Nothing is written outside the build directory
# and ROOT.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZARN_BUILD_DIR:-build}
root=$(realpath -m "${1:-$build/demo-root}")
port=${ZARN_DEMO_PORT:-5988}
user=demo

bash scripts/install-deps.sh
# Only what is installed; the tests and benchmarks are run-tests.sh's.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$root" >/dev/null
echo "Installed into $root"

# A user for the host's password file, and the same user for the
# method-invocation tool, which calls back into the host at each job run. The
# password is made here and kept only in an owner-only file.
umask 077
password_file="$root/etc/zarn/demo-password"
if [ ! -s "$password_file" ]; then
  head -c 18 /dev/urandom | base64 | tr '+/' '-_' > "$password_file"
fi
password=$(cat "$password_file")
printf '%s\n' "$password" | "$root/bin/zarn-cimd-passwd" -f "$root/etc/zarn/zarn-cimd.passwd" "$user" >/dev/null
# wbemcli takes credentials only in the URL; its indirection file keeps them
# off the command line, where other local users could read them.
indirection="$root/etc/zarn/wbemcli.ind"
printf 'zarn: http://%s:%s@127.0.0.1:%s\n' "$user" "$password" "$port" > "$indirection"
settings="$root/etc/zarn/zarn.xml"
if ! grep -q 'name="cim_user"' "$settings"; then
  sed -i "s|</properties>|    <property name=\"cim_url\" value=\"http://127.0.0.1:$port\" />\n        <property name=\"cim_user\" value=\"$user\" />\n        <property name=\"cim_password_file\" value=\"$password_file\" />\n    </properties>|" "$settings"
fi
sed -i "s|name=\"cim_url\" value=\"[^\"]*\"|name=\"cim_url\" value=\"http://127.0.0.1:$port\"|" "$settings"
umask 022

log="$root/var/log/zarn/zarn-cimd.log"
ZARN_ROOT="$root" "$root/bin/zarn-cimd" --set "port=$port" >"$log" 2>&1 &
host=$!
stop_host() {
  if kill -0 "$host" 2>/dev/null; then
    kill "$host"
    wait "$host" 2>/dev/null || true
  fi
}
trap stop_host EXIT
for _ in $(seq 1 100); do
  grep -q 'zarn-cimd: serving' "$log" && break
  kill -0 "$host" 2>/dev/null || { cat "$log" >&2; echo "zarn-cimd did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q 'zarn-cimd: serving' "$log" || { cat "$log" >&2; echo "zarn-cimd did not start in time" >&2; exit 1; }
head -n 1 "$log"

export WBEMCLI_IND="$indirection"
url="zarn/root/cimv2"
show() {
  echo
  echo "\$ $*"
  "$@"
}

show wbemcli ecn "$url"
show wbemcli -nl ei "$url:ZARN_SchedulerService"

# A job due a few seconds from now, local time of day. Near midnight, wait
# for the new day rather than schedule it for tomorrow.
while [ "$(date -d '+8 seconds' +%j)" != "$(date +%j)" ]; do sleep 1; done
at=$(date -d '+5 seconds' +%H%M%S)
show wbemcli cm "$url:ZARN_ScheduledJob" \
  "Create.ObjectPath=root/cimv2:ZARN_Authentication,MethodName=CreateSessionToken,JobRunTimes=2,RunStartInterval=00000000$at.000000:000"
show wbemcli ein "$url:ZARN_ScheduledJob"
id=$(wbemcli ein "$url:ZARN_ScheduledJob" | sed -n 's/.*InstanceID="\([^"]*\)".*/\1/p' | tail -n 1)

echo
echo "Waiting for the job's run (due at ${at:0:2}:${at:2:2}:${at:4:2}; the scheduler looks every 5 seconds)..."
status=""
for _ in $(seq 1 30); do
  # JobStatus="..." may span lines (the tool prints one line per value).
  status=$(wbemcli -nl ei "$url:ZARN_ScheduledJob" |
    awk '/^-JobStatus=/ { sub(/^-JobStatus=/, ""); if ($0 == "") exit; on = 1; first = NR }
         on { print; if (/"$/ && (NR > first || length($0) > 1)) exit }')
  [ -n "$status" ] && break
  sleep 1
done
show wbemcli -nl ei "$url:ZARN_ScheduledJob"
if [ -z "$status" ]; then
  echo "The job did not run in time; see $log and $root/var/log/zarn/zarn.log" >&2
  exit 1
fi
echo
echo "JobStatus of $id:"
echo "$status"
echo "(the output of zarn_invoke_method, which the scheduler ran as user '$user' against this host)"
show wbemcli cm "$url:ZARN_ScheduledJob.InstanceID=\"$id\"" Delete

stop_host
trap - EXIT
cat <<EOF

The host is stopped. To talk to it yourself, start it again:

  ZARN_ROOT=$root $root/bin/zarn-cimd --set port=$port

and use any CIM-XML client at http://127.0.0.1:$port/cimom as user '$user'
(its password is in $password_file). With wbemcli, the token "zarn" of
$indirection stands for the URL with the credentials:

  export WBEMCLI_IND=$indirection
  wbemcli ecn zarn/root/cimv2
  wbemcli ei  zarn/root/cimv2:ZARN_ScheduledJob
  wbemcli cm  zarn/root/cimv2:ZARN_Authentication CreateSessionToken

Add users with: $root/bin/zarn-cimd-passwd -f $root/etc/zarn/zarn-cimd.passwd NAME
Settings: $root/share/zarn/cimd/zarn-cimd.xml.sample (copy it to $root/etc/zarn/zarn-cimd.xml)
EOF
