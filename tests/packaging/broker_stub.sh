#!/usr/bin/env bash
# A stand-in for the broker commands zarn-register runs (installed under
# each command's name): it appends its name and arguments to $ZARN_STUB_LOG
# and keeps what a broker would hold as files below $ZARN_STUB_STATE, so a
# test sees both what was run and what is left. A call whose line starts with
# $ZARN_STUB_FAIL fails without changing anything.
set -euo pipefail
name=$(basename "$0")
line="$name $*"
printf '%s\n' "$line" >> "$ZARN_STUB_LOG"
if [ -n "${ZARN_STUB_FAIL:-}" ] && [ "${line#"$ZARN_STUB_FAIL"}" != "$line" ]; then
  echo "$name: failing as told" >&2
  exit 1
fi
state=$ZARN_STUB_STATE
last() { local a; for a in "$@"; do :; done; printf '%s' "$a"; }

case "$name" in
  sfcbstage)    # -n NS -r REG MOF
    mkdir -p "$state/stage/$2"
    cp "$4" "$5" "$state/stage/$2/" ;;
  sfcbunstage)  # -n NS -r REG MOF (names of staged files)
    [ -e "$state/stage/$2/$4" ] && [ -e "$state/stage/$2/$5" ] || { echo "not staged" >&2; exit 1; }
    rm "$state/stage/$2/$4" "$state/stage/$2/$5" ;;
  sfcbrepos)    # -f
    rm -rf "$state/repository"
    if [ -d "$state/stage" ]; then cp -r "$state/stage" "$state/repository"; fi ;;
  cimmof)       # [-uc] -nNS FILE
    ns=; update=0
    for a in "$@"; do
      case "$a" in -n*) ns=${a#-n} ;; -uc) update=1 ;; esac
    done
    file=$(last "$@")
    mkdir -p "$state/$ns"
    for c in $(sed -n 's/^class \([A-Za-z_0-9]*\).*/\1/p; s/^instance of \([A-Za-z_0-9]*\).*/\1/p' "$file" | sort -u); do
      if [ -e "$state/$ns/$c" ] && [ $update -eq 0 ]; then echo "$c exists" >&2; exit 1; fi
      touch "$state/$ns/$c"
    done
    if [ "$ns" = root/PG_InterOp ]; then touch "$state/enabled"; fi ;;
  cimcli)       # dc CLASS -n NS
    [ -e "$state/$4/$2" ] || { echo "no class $2" >&2; exit 1; }
    rm "$state/$4/$2" ;;
  cimprovider)  # -d|-e|-r -m MODULE
    case "$1" in
      -d) [ -e "$state/enabled" ] || exit 1; rm "$state/enabled" ;;
      -e) [ ! -e "$state/enabled" ] || exit 1; touch "$state/enabled" ;;
      -r) rm -rf "$state/root/PG_InterOp" "$state/enabled" ;;
    esac ;;
esac
