#!/usr/bin/env bash
# Shows a session token logging its user in to a real sblim-sfcb through PAM:
# builds and installs this project into a private root (the module and
# lib/security/pam_zarn_session.so), starts sfcbd with Basic authentication
# through PAM (basicAuthLib sfcBasicPAMAuthentication, service "sfcb"), makes
# a token with CreateSessionToken and logs in with it.
#
#   bash scripts/brokers/sfcb-token-login.sh
#
# The machine's /etc/pam.d is neither read nor changed: sfcbd runs with a
# small preloaded library that hands libpam a private configuration
# directory (pam_start_confdir), whose service "sfcb" is
#
#   auth     sufficient  ROOT/lib/security/pam_zarn_session.so root=ROOT
#   auth     sufficient  pam_exec.so quiet expose_authtok CHECK   (the demo
#                                       user's password, for the first login)
#   auth     required    pam_deny.so
#   account  required    pam_permit.so
#
# Settings: those of run-sfcb.sh (ZARN_SFCB_PREFIX, ZARN_SFCB_PORT, default
# 15989 here) and of common.sh. Not for CI: it needs the broker built
# (build-brokers.sh sfcb) and runs it as root. Exits non-zero when a check
# fails.
# shellcheck source=scripts/brokers/common.sh
source "$(dirname "$0")/common.sh"

prefix=$(realpath -m "${ZARN_SFCB_PREFIX:-$brokers_dir/sfcb}")
port=${ZARN_SFCB_PORT:-15989}
[ -x "$prefix/sbin/sfcbd" ] || fail "no sblim-sfcb in $prefix (build it with scripts/brokers/build-brokers.sh sfcb)"
export PATH="$prefix/bin:$prefix/sbin:$PATH"
broker_name="sblim-sfcb with PAM"
broker_url="http://127.0.0.1:$port"
port_free "$port" || fail "port $port is taken; set ZARN_SFCB_PORT"

install_project sfcb-pam
configure_tool "$broker_url"
pam_module=$root/lib/security/pam_zarn_session.so
[ -f "$pam_module" ] || fail "the install has no $pam_module"

state=$build_dir/sfcb-pam-$port
rm -rf "$state"
mkdir -p "$state/pam.d"
chmod 0700 "$state"

# libpam reads the services from our directory instead of /etc/pam.d.
cat >"$state/private-pam.c" <<'EOF'
#include <security/pam_appl.h>
#include <stdlib.h>
int pam_start(const char *service, const char *user, const struct pam_conv *conv, pam_handle_t **pamh) {
  return pam_start_confdir(service, user, conv, getenv("ZARN_PAM_CONFDIR"), pamh);
}
EOF
printf 'LIBPAM_1.0 { global: pam_start; local: *; };\n' >"$state/private-pam.map"
gcc -shared -fPIC -O2 -o "$state/private-pam.so" "$state/private-pam.c" \
  -Wl,--version-script="$state/private-pam.map" -lpam || fail "cannot build the private PAM shim"

demo_user=zarn-demo
demo_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s' "$demo_password" >"$state/demo-password"
chmod 0600 "$state/demo-password"
cat >"$state/check-password.sh" <<EOF
#!/bin/sh
# The demo user's password, read as pam_exec hands it over (stdin).
IFS= read -r password || [ -n "\$password" ] || exit 1
[ "\$PAM_USER" = "$demo_user" ] && [ "\$password" = "\$(cat "$state/demo-password")" ]
EOF
chmod 0700 "$state/check-password.sh"
cat >"$state/pam.d/sfcb" <<EOF
auth     sufficient  $pam_module root=$root
auth     sufficient  pam_exec.so quiet expose_authtok $state/check-password.sh
auth     required    pam_deny.so
account  required    pam_permit.so
EOF

config=$state/sfcb.cfg
provider_dirs=$(sed -n 's/^ *providerDirs: *//p' "$prefix/etc/sfcb/sfcb.cfg")
sed -e '/^ *\(httpPort\|enableHttp\|enableHttps\|httpLocalOnly\|doBasicAuth\|basicAuthLib\|providerDirs\|httpSocketPath\|localSocketPath\):/d' \
  "$prefix/etc/sfcb/sfcb.cfg" >"$config"
cat >>"$config" <<EOF
enableHttp: true
httpPort: $port
httpLocalOnly: true
enableHttps: false
doBasicAuth: true
basicAuthLib: sfcBasicPAMAuthentication
providerDirs: ${provider_dirs:-$prefix/lib/sfcb} $root/lib/cmpi
httpSocketPath: $state/http.socket
localSocketPath: $state/local.socket
EOF
broker_log=$state/sfcbd.log
staged=0
sfcbd_pid=
failures=0

cleanup() {
  local status=$?
  say "Cleaning up"
  if [ -n "$sfcbd_pid" ]; then
    kill -TERM -- "-$sfcbd_pid" 2>/dev/null || true
    wait_until 30 bash -c "! kill -0 -- -$sfcbd_pid" || kill -KILL -- "-$sfcbd_pid" 2>/dev/null || true
    wait "$sfcbd_pid" 2>/dev/null || true
    echo "sfcbd stopped (its log: $broker_log)"
  fi
  [ "$staged" = 0 ] || ZARN_ROOT=$root "$root/bin/zarn-register" sfcb --unregister || true
  return $status
}
trap cleanup EXIT

say "Putting the module into the broker ($prefix)"
ZARN_ROOT=$root "$root/bin/zarn-register" sfcb --unregister >/dev/null 2>&1 || true
staged=1
ZARN_ROOT=$root "$root/bin/zarn-register" sfcb

say "Starting sfcbd on 127.0.0.1:$port with PAM (service sfcb from $state/pam.d)"
cat "$state/pam.d/sfcb"
: >"$broker_log"
ZARN_ROOT=$root ZARN_PAM_CONFDIR=$state/pam.d LD_PRELOAD=$state/private-pam.so \
  setsid sfcbd -c "$config" >>"$broker_log" 2>&1 &
sfcbd_pid=$!
creds_url() { printf 'http://%s:%s@127.0.0.1:%s' "$1" "$2" "$port"; }
if ! wait_until 60 wbemcli ecn "$(creds_url "$demo_user" "$demo_password")/root/interop"; then
  cat "$broker_log" >&2
  fail "sfcbd does not answer on port $port with the demo user's password"
fi
show_listening "$port"

check() {  # WHAT EXPECTED(ok|refused) USER PASSWORD
  local status=0
  wbemcli ecn "$(creds_url "$3" "$4")/$namespace:ZARN_ScheduledJob" >/dev/null 2>&1 || status=$?
  if { [ "$2" = ok ] && [ $status -eq 0 ]; } || { [ "$2" = refused ] && [ $status -ne 0 ]; }; then
    echo "ok: $1 ($2)"
  else
    echo "FAILED: $1: expected $2, wbemcli exit status $status" >&2
    failures=$((failures + 1))
  fi
}

say "A session token for $demo_user, made with the password"
token=$(wbemcli cm "$(creds_url "$demo_user" "$demo_password")/$namespace:ZARN_Authentication" CreateSessionToken |
  sed -n 's/.*Token (string): *"\{0,1\}\([-0-9a-f]\{36\}\)"\{0,1\}.*/\1/p')
[ -n "$token" ] || fail "CreateSessionToken gave no token"
echo "a token of 36 characters; its session file: $(find "$root/var/lib/zarn/core/session/" -mindepth 1 -printf "%f\n" | sed "s/$token/<token>/")"

say "Logging in with it"
check "the token logs $demo_user in" ok "$demo_user" "$token"
check "the token is no one else's" refused root "$token"
check "a wrong password" refused "$demo_user" "not-the-password"
check "a token that was never made" refused "$demo_user" "00000000-0000-0000-0000-000000000000"

say "Ending the session with the token itself"
# (not shown with the token in it)
ended=$(wbemcli cm "$(creds_url "$demo_user" "$token")/$namespace:ZARN_Authentication" "DeleteSessionToken.Token=$token" 2>&1 || true)
echo "${ended//$token/<token>}"
check "the ended token logs in no more" refused "$demo_user" "$token"
check "the password still does" ok "$demo_user" "$demo_password"

if grep -qF "$token" "$broker_log" ${zarn_log:+"$zarn_log"} 2>/dev/null; then
  echo "FAILED: the token is in a log" >&2
  failures=$((failures + 1))
else
  echo "ok: the token is in neither log"
fi

[ $failures -eq 0 ] || fail "$failures check(s) failed"
say "sfcb with PAM: a session token logs its user in"
