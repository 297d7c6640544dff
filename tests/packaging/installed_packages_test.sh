#!/usr/bin/env bash
# Installs the packages into this machine's real root, serves the installed
# module with the installed zarn-cimd on a free loopback port, talks to it
# with wbemcli, purges the packages and checks that nothing but
# configuration files is left.
#
#   installed_packages_test.sh DEB...
#
# Only for a scratch machine, as root (CI): it refuses to run where the
# installation root or any of the packages is there already, and on every
# way out it purges the packages and removes the root again.
set -euo pipefail
root=/opt/brivel
debs=("$@")
packages=()
for d in "${debs[@]}"; do packages+=("$(dpkg-deb --field "$d" Package)"); done

[ "$(id -u)" -eq 0 ] || { echo "installed packages: needs root" >&2; exit 1; }
if [ -e "$root" ]; then
  echo "installed packages: $root exists; not touching a machine with an installation" >&2
  exit 1
fi
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ]; then
    echo "installed packages: $p is installed already; not touching it" >&2
    exit 1
  fi
done

work=$(mktemp -d)
host=
cleanup() {
  if [ -n "$host" ] && kill -0 "$host" 2>/dev/null; then
    kill "$host" 2>/dev/null || true
    wait "$host" 2>/dev/null || true
  fi
  timeout 300 dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$root" "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $*"; }
failed() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

export DEBIAN_FRONTEND=noninteractive
timeout 300 dpkg -i "${debs[@]}"
pass "installed ${packages[*]}"

# What the maintainer scripts made, and what they left alone.
while read -r mode dir; do
  actual=$(stat -c %a "$root/$dir" 2>/dev/null || echo missing)
  [ "$actual" = "$mode" ] || failed "$root/$dir: mode $actual, not $mode"
done <<'EOF'
750 var/lib/zarn/core
750 var/lib/zarn/core/provider
700 var/lib/zarn/core/session
750 var/log/zarn
EOF
if ls /etc/systemd/system/*.wants/zarn-cimd.service >/dev/null 2>&1; then
  failed "zarn-cimd.service was enabled on install"
fi
set +e
verify=$(timeout 120 systemd-analyze verify /lib/systemd/system/zarn-*.service /lib/systemd/system/zarn-*.timer 2>&1)
verify_status=$?
set -e
[ -z "$verify" ] || printf '%s\n' "$verify"
if [ $verify_status -ne 0 ] || grep -q 'zarn-' <<<"$verify"; then
  failed "systemd-analyze verify on the installed units"
fi

# A test user, and the installed host on a port of the kernel's choosing.
user=zarn-package-test
password=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
printf '%s\n' "$password" | timeout 30 "$root/bin/zarn-cimd-passwd" "$user" >/dev/null
log=$work/zarn-cimd.log
timeout 600 "$root/bin/zarn-cimd" --set address=127.0.0.1 --set port=0 >"$log" 2>&1 &
host=$!
port=
for _ in $(seq 1 1200); do  # two minutes: only a hang takes longer
  port=$(sed -n 's|^zarn-cimd: serving http://127\.0\.0\.1:\([0-9]*\)/cimom.*|\1|p' "$log")
  [ -n "$port" ] && break
  kill -0 "$host" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$log" >&2
  failed "the installed zarn-cimd did not start"
  exit 1
fi
pass "the installed zarn-cimd serves on 127.0.0.1:$port"

umask 077
printf 'zarn: http://%s:%s@127.0.0.1:%s\n' "$user" "$password" "$port" > "$work/wbemcli.ind"
umask 022
export WBEMCLI_IND=$work/wbemcli.ind
classes=$(timeout 60 wbemcli ecn zarn/root/cimv2 2>&1 || true)
if grep -q 'ZARN_ScheduledJob' <<<"$classes"; then
  pass "wbemcli ecn lists the module's classes"
else
  failed "wbemcli ecn: $classes"
fi
# Loads the installed module from lib/cmpi, which starts its scheduler.
service=$(timeout 60 wbemcli ein zarn/root/cimv2:ZARN_SchedulerService 2>&1 || true)
if grep -q 'ZARN_SchedulerService' <<<"$service"; then
  pass "wbemcli ein shows the scheduler service of the installed module"
else
  cat "$log" >&2
  failed "wbemcli ein ZARN_SchedulerService: $service"
fi
printf 'zarn: http://%s:wrong@127.0.0.1:%s\n' "$user" "$port" > "$work/wbemcli.ind"
if timeout 60 wbemcli ecn zarn/root/cimv2 >/dev/null 2>&1; then
  failed "a wrong password was let in"
fi
kill "$host"
wait "$host" 2>/dev/null || true
host=

timeout 300 dpkg --purge "${packages[@]}"
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ]; then failed "$p still installed"; fi
done
# Nothing of the packages is left, and below the root only configuration
# files an operator made (the test user's password file).
for d in "${debs[@]}"; do
  while read -r path; do
    case "$path" in "$root/etc/"*) continue ;; esac
    if [ -e "$path" ] && [ ! -d "$path" ]; then failed "left after purge: $path"; fi
  done < <(dpkg-deb -c "$d" | awk '{ print $6 }' | sed 's|^\./|/|')
done
left=$(find "$root" -mindepth 1 ! -path "$root/etc" ! -path "$root/etc/*" 2>/dev/null || true)
[ -z "$left" ] || failed "left below $root after purge: $left"
left=$(find "$root/etc" -type f 2>/dev/null | grep -vxF "$root/etc/zarn/zarn-cimd.passwd" || true)
[ -z "$left" ] || failed "configuration files left that no operator made: $left"
[ $failures -ne 0 ] || pass "purged; only the operator's password file is left"

[ $failures -eq 0 ]
