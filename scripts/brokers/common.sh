# shellcheck shell=bash
# What the broker scripts share; sourced by run-sfcb.sh and run-pegasus.sh.
#
# Settings (environment):
#   ZARN_SOURCE_DIR   the source tree to build and install (default: this
#                     repository); point it at another worktree to try it
#   ZARN_BUILD_DIR    its build directory (default SOURCE/build/brokers)
#   ZARN_BROKER_ROOT  the private installation root (default
#                     BUILD/root-BROKER); made afresh at every run
#   ZARN_BROKERS      where build-brokers.sh put the brokers (/work/brokers)
#   ZARN_PYWBEM_VENV  the venv holding pywbemcli (default BROKERS/venv);
#                     without it the scenarios use wbemcli only
#   ZARN_JOBS         build parallelism (default 6)
#   ZARN_KEEP=1       leave the broker running and the module registered at
#                     the end (stop it yourself as the script prints)

set -euo pipefail
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$scripts_dir/../.." && pwd)
source_dir=$(realpath "${ZARN_SOURCE_DIR:-$repo_dir}")
build_dir=$(realpath -m "${ZARN_BUILD_DIR:-$source_dir/build/brokers}")
brokers_dir=$(realpath -m "${ZARN_BROKERS:-/work/brokers}")
venv_dir=$(realpath -m "${ZARN_PYWBEM_VENV:-$brokers_dir/venv}")
jobs=${ZARN_JOBS:-6}
namespace=root/cimv2
# Interrupted, the scripts still clean up (their EXIT traps).
trap 'exit 130' INT TERM

say() { printf '\n=== %s\n' "$*"; }
fail() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; exit 1; }

# Runs a client command, showing it and its output; a failing command is
# shown with its exit status and does not end the script (a refusal is often
# what a scenario wants to show). The status is left in last_status, the
# output (standard output and error) in last_output.
last_status=0
last_output=
show() {
  printf '\n$ %s\n' "$(quote_args "${1##*/}" "${@:2}")"
  local status=0
  if [ "$(type -t "$1")" = function ]; then
    last_output=$("$@" 2>&1) || status=$?
  else
    last_output=$(timeout 120 "$@" 2>&1) || status=$?
  fi
  [ -z "$last_output" ] || printf '%s\n' "$last_output"
  [ "$status" -eq 0 ] || printf '(exit status %d)\n' "$status"
  [ "$status" -ne 124 ] || printf '(no answer within 120 s: the broker may be hung)\n'
  last_status=$status
  return 0
}

# The words as a person would type them: quoted where the shell needs it.
quote_args() {
  local out=() a
  for a in "$@"; do
    if [[ "$a" =~ ^[A-Za-z0-9_./:=,+@%-]+$ ]]; then
      out+=("$a")
    else
      out+=("'${a//\'/\'\\\'\'}'")
    fi
  done
  printf '%s' "${out[*]}"
}

# Polls "$@" (quietly) every half second until it succeeds, for at most
# CAP seconds. A broker under load may be slow: the caps are generous.
wait_until() {  # CAP command...
  local cap=$1
  shift
  local deadline=$((SECONDS + cap))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.5
  done
}

# Where the broker listens: 127.0.0.1 only.
show_listening() {  # PORT
  printf 'Listening on port %s: %s\n' "$1" "$(ss -Hltn "sport = :$1" | awk '{print $4}' | tr '\n' ' ')"
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Builds the source tree and installs it into a fresh private root.
install_project() {  # BROKER
  root=$(realpath -m "${ZARN_BROKER_ROOT:-$build_dir/root-$1}")
  case "$root" in
    / | /opt/brivel | /opt/brivel/* | /usr | /usr/*) fail "refusing to use $root as a private installation root" ;;
  esac
  say "Building $source_dir and installing it into $root"
  bash "$source_dir/scripts/install-deps.sh" >/dev/null
  mkdir -p "$build_dir"
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF >"$build_dir/broker-scripts-cmake.log" 2>&1 ||
    { cat "$build_dir/broker-scripts-cmake.log" >&2; fail "cmake failed"; }
  cmake --build "$build_dir" -j "$jobs" >"$build_dir/broker-scripts-build.log" 2>&1 ||
    { tail -n 40 "$build_dir/broker-scripts-build.log" >&2; fail "the build failed (log: $build_dir/broker-scripts-build.log)"; }
  rm -rf "$root"
  cmake --install "$build_dir" --prefix "$root" >/dev/null
  module_so=$root/lib/cmpi/libZARN_Internal_Module.so
  schema_dir=$root/share/zarn/schema
  # A module that cannot load can take sfcb down for good: its libraries
  # must resolve from where the broker loads it, without LD_LIBRARY_PATH.
  local unresolved
  unresolved=$(env -u LD_LIBRARY_PATH ldd "$module_so" | grep 'not found' || true)
  [ -z "$unresolved" ] || fail "$module_so does not resolve: $unresolved"
  echo "$(basename "$module_so") resolves: $(env -u LD_LIBRARY_PATH ldd "$module_so" | grep -o 'libzarn-common[^ ]* => [^ ]*')"
}

# Points the method-invocation tool, which each job run starts, at the
# broker (no user: the brokers run without authentication here), and turns
# the module's log up so a person can follow the runs.
configure_tool() {  # URL
  local settings=$root/etc/zarn/zarn.xml
  sed -i "s|</properties>|    <property name=\"cim_url\" value=\"$1\" />\n    </properties>|" "$settings"
  sed -i 's|name="log_level" value="[^"]*"|name="log_level" value="info"|' "$settings"
  zarn_log=$(sed -n 's|.*name="log_file" value="\([^"]*\)".*|\1|p' "$settings")
  case "$zarn_log" in
    /*) ;;
    stdout | stderr | "") zarn_log= ;;
    *) zarn_log=$root/$zarn_log ;;
  esac
}

# Where the method-invocation tool sends the call of each run; it reads its
# settings at every run.
set_tool_url() {  # URL
  sed -i "s|name=\"cim_url\" value=\"[^\"]*\"|name=\"cim_url\" value=\"$1\"|" "$root/etc/zarn/zarn.xml"
}

# Clients, shown with their output as a person would type them. wbemcli
# takes the URL with the path; pywbemcli the server and the namespace.
wbem() {  # [-nl] OPERATION PATH [ARGS...]
  local opts=()
  [ "$1" != -nl ] || { opts=(-nl); shift; }
  local op=$1 path=$2
  shift 2
  show wbemcli "${opts[@]}" "$op" "$broker_url/$namespace:$path" "$@"
}

have_pywbemcli() { [ -x "$venv_dir/bin/pywbemcli" ]; }

pywbem() {
  show "$venv_dir/bin/pywbemcli" --server "$broker_url" --default-namespace "$namespace" "$@"
}

# Runs scenarios/NAME.sh: it defines scenario_main, which talks to the broker
# at $broker_url with the helpers above; the broker's script gives it
# stop_broker and start_broker too.
run_scenario() {  # NAME
  local file=$scripts_dir/scenarios/$1.sh
  [ -f "$file" ] || fail "no scenario '$1' (have: $(cd "$scripts_dir/scenarios" && ls | sed 's/\.sh$//' | tr '\n' ' '))"
  # shellcheck source=/dev/null
  source "$file"
  say "Scenario $1 against $broker_name at $broker_url"
  scenario_main
}

# The broker's processes that have the module loaded, with the ZARN_ROOT
# they inherited.
show_module_processes() {  # PID...
  local pid found=0
  for pid in "$@"; do
    if grep -q 'libZARN_Internal_Module.so' "/proc/$pid/maps" 2>/dev/null; then
      found=1
      printf '  %s %s (%s)\n' "$pid" "$(tr '\0' ' ' < "/proc/$pid/cmdline")" \
        "$(tr '\0' '\n' < "/proc/$pid/environ" | grep '^ZARN_ROOT=' || echo 'no ZARN_ROOT')"
    fi
  done
  [ "$found" = 1 ] || echo "  none has the module loaded"
}

show_module_log() {
  if [ -n "${zarn_log:-}" ] && [ -f "$zarn_log" ]; then
    say "The module's log ($zarn_log), last lines"
    tail -n 25 "$zarn_log"
  fi
}
