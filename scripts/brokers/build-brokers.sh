#!/usr/bin/env bash
# Builds the real brokers and clients the module is tried in, from their public
# sources, into a directory outside this repository (default /work/brokers, or
# ZARN_BROKERS). Nothing of theirs goes into the repository. The sources are
# fetched beforehand by whatever means the developer has (a git clone of the
# public repositories at the tags named below); this script takes their
# directories as arguments and never reaches the network except for Debian's
# apt.
#
#   bash scripts/brokers/build-brokers.sh pegasus PEGASUS_SRC
#       OpenPegasus 2.14.4 (OpenPegasus/OpenPegasus, tag v2.14.4): the
#       directory that holds pegasus/. Installs into $ZARN_BROKERS/pegasus.
#   bash scripts/brokers/build-brokers.sh sfcb SFCB_SRC MOFC_SRC CIM_SCHEMA_DIR
#       sblim-sfcb 1.3.11 (zaneb/sblim-sfcb, branch 1.3.11-patches) and a tree
#       whose mofc/ holds the MOF compiler (kkaempf/sblim-sfcb, branch
#       sles11_sp2; the 1.3.11 branch has it empty). The sources are copied,
#       patched for gcc 12 and bison 3.8, and built in $ZARN_BROKERS/build;
#       installs into $ZARN_BROKERS/sfcb. CIM_SCHEMA_DIR holds the DMTF CIM
#       schema MOF (cim_schema_X.mof and its subdirectories; OpenPegasus
#       carries CIM 2.41 in pegasus/Schemas/CIM241/DMTF), which sfcb would
#       otherwise download at install: it becomes the broker's CIM schema
#       and its repository is built from it.
#   bash scripts/brokers/build-brokers.sh pywbem PYWBEM PYWBEMTOOLS NOCASEDICT \
#       NOCASELIST YAMLLOADER CLICK_SPINNER
#       pywbem 1.7.4, pywbemtools 1.3.1, nocasedict 2.0.5, nocaselist 2.0.4,
#       yamlloader 1.4.1, click-spinner 0.1.11 (their tags), installed without
#       the package index into the venv $ZARN_BROKERS/venv.
#
# Each part is independent; run them side by side with their output in a log.
# ZARN_JOBS sets make's parallelism (default 6).
set -euo pipefail
brokers=$(realpath -m "${ZARN_BROKERS:-/work/brokers}")
jobs=${ZARN_JOBS:-6}

usage() {
  sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

need_dir() {
  [ -d "$1" ] || { echo "build-brokers: $1: no such directory" >&2; exit 2; }
}

apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build_pegasus() {
  local src
  src=$(realpath "$1")
  need_dir "$src/pegasus"
  apt_install g++ make libssl-dev libpam0g-dev zlib1g-dev
  export PEGASUS_ROOT="$src/pegasus"
  export PEGASUS_HOME="$brokers/pegasus"
  export PEGASUS_PLATFORM=LINUX_X86_64_GNU
  export PEGASUS_ENABLE_CMPI_PROVIDER_MANAGER=true
  export PEGASUS_ENABLE_SLP=false
  export PEGASUS_ENABLE_PROTOCOL_WSMAN=false
  export PEGASUS_SKIP_MOST_TEST_DIRS=true
  export PEGASUS_DISABLE_PROV_USERCTXT=true
  export PEGASUS_ENABLE_PRIVILEGE_SEPARATION=false
  # Its make files test these for being defined at all: "false" would turn
  # them on.
  unset PEGASUS_HAS_SSL PEGASUS_PAM_AUTHENTICATION PEGASUS_USE_RELEASE_DIRS PEGASUS_DEBUG
  export PATH="$PEGASUS_HOME/bin:$PATH"
  export LD_LIBRARY_PATH="$PEGASUS_HOME/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  mkdir -p "$PEGASUS_HOME"
  # "make build" in its order. Its dependency files are written while
  # make -j compiles against them (a truncated one stops the build with "No
  # rule to make target"), so they are made first and serially.
  make -C "$PEGASUS_ROOT" cimprovagt32depend cimprovagt32 depend renameinterop
  make -C "$PEGASUS_ROOT" -j "$jobs" all
  make -C "$PEGASUS_ROOT" setupdevserver
  make -C "$PEGASUS_ROOT" repository
  echo "OpenPegasus built: PEGASUS_HOME=$PEGASUS_HOME"
}

# The changes sblim-sfcb 1.3.11 needs with Debian 12's gcc 12 and bison 3.8.
patch_sfcb() {
  local dir=$1
  # getrlimit/setrlimit are used without their header.
  for f in providerMgr.c cimXmlRequest.c; do
    grep -q '<sys/resource.h>' "$dir/$f" || sed -i '0,/^#include/s//#include <sys\/resource.h>\n#include/' "$dir/$f"
  done
  # bison 3 dropped YYPARSE_PARAM/YYLEX_PARAM: the parameters are declared,
  # and yyerror, which now gets the parse parameter first, is mapped onto
  # the one-argument error functions (after their declarations).
  local y="$dir/cimXmlOps.y"
  if ! grep -q '%parse-param' "$y"; then
    sed -i -e '/^#define YYPARSE_PARAM/d' -e '/^#define YYLEX_PARAM/d' -e '/^%pure_parser/d' "$y"
    sed -i '0,/^%}/s//#undef yyerror\n#define yyerror(parm, s) sfcXmlerror(s)\n%}\n%define api.pure\n%parse-param {void *parm}\n%lex-param {void *parm}/' "$y"
  fi
  local q="$dir/queryParser.y"
  if ! grep -q '%parse-param' "$q"; then
    sed -i -e '/^#define YYPARSE_PARAM/d' -e '/^#define YYLEX_PARAM/d' \
           -e 's/^extern int yylex(void \*);/extern int yylex(void);/' "$q"
    sed -i '0,/^%}/s//#undef yyerror\n#define yyerror(parm, s) sfcQueryError(s)\n%}\n%parse-param {void *parm}/' "$q"
  fi
  # Two generators leave out libraries they use; with make -j those
  # libraries must be built first.
  local m="$dir/Makefile.am"
  sed -i -e 's/^sfcbinst2mof_LDADD *=.*/sfcbinst2mof_LDADD = -lsfcFileRepository -lsfcBrokerCore -lsfcUtil\nsfcbinst2mof_DEPENDENCIES = libsfcFileRepository.la libsfcBrokerCore.la libsfcUtil.la/' \
         -e 's/^classSchema2c_LDADD *=.*/classSchema2c_LDADD = -lsfcBrokerCore -lsfcUtil/' \
         -e 's/^classSchema2c_DEPENDENCIES *=.*/classSchema2c_DEPENDENCIES = libsfcBrokerCore.la libsfcUtil.la/' "$m"
}

build_sfcb() {
  local src mofc schema
  src=$(realpath "$1")
  mofc=$(realpath "$2")
  schema=$(realpath "$3")
  need_dir "$src"
  need_dir "$schema"
  local schema_mof
  schema_mof=$(cd "$schema" && ls cim_schema_*.mof 2>/dev/null | head -n 1)
  [ -n "$schema_mof" ] || { echo "build-brokers: $schema holds no cim_schema_*.mof" >&2; exit 2; }
  [ -f "$mofc/mofc/Makefile.am" ] || mofc=$(dirname "$mofc")
  [ -f "$mofc/mofc/Makefile.am" ] || { echo "build-brokers: $2 holds no mofc/" >&2; exit 2; }
  apt_install gcc make autoconf automake libtool flex bison libcurl4-openssl-dev zlib1g-dev libssl-dev libpam0g-dev pkg-config
  local work="$brokers/build/sblim-sfcb"
  local prefix="$brokers/sfcb"
  rm -rf "$work"
  mkdir -p "$work"
  cp -a "$src/." "$work/"
  rm -rf "$work/mofc"
  cp -a "$mofc/mofc" "$work/mofc"
  patch_sfcb "$work"
  # The top-level autoconfiscate.sh ends by running mofc's own, which the
  # mofc/ tree taken from the other branch does not have.
  printf '#!/bin/sh\naclocal && autoheader && automake -af --foreign && autoconf\n' > "$work/mofc/autoconfiscate.sh"
  chmod +x "$work/mofc/autoconfiscate.sh"
  cd "$work"
  ./autoconfiscate.sh
  CFLAGS="-g -O2 -fcommon" ./configure --prefix="$prefix" --enable-pam
  make -j "$jobs"
  make install
  # In place of sfcb's download of the schema (make postinstall).
  local cimdir="$prefix/share/sfcb/CIM"
  rm -rf "$cimdir"
  mkdir -p "$cimdir"
  cp -a "$schema/." "$cimdir/"
  cp "$cimdir/$schema_mof" "$cimdir/CIM_Schema.mof"
  PATH="$prefix/bin:$PATH" sfcbrepos -f
  echo "sblim-sfcb built: $prefix"
}

build_pywbem() {
  [ "$#" -eq 6 ] || usage
  for d in "$@"; do need_dir "$d"; done
  apt_install python3-venv python3-pip python3-setuptools python3-wheel python3-yaml python3-ply \
    python3-requests python3-six python3-click python3-click-repl python3-tabulate python3-prompt-toolkit \
    python3-packaging python3-mock python3-urllib3 python3-certifi python3-asciitree python3-toposort \
    python3-psutil python3-pyparsing python3-typing-extensions
  local venv="$brokers/venv"
  # Debian's own python3, whose site packages hold the dependencies.
  /usr/bin/python3 -m venv --system-site-packages "$venv"
  local pywbem=$1 pywbemtools=$2
  shift 2
  # Dependencies first, then pywbem, then the tools.
  for d in "$@" "$pywbem" "$pywbemtools"; do
    PIP_NO_INDEX=1 "$venv/bin/pip" install --no-deps --no-build-isolation "$(realpath "$d")"
  done
  "$venv/bin/pywbemcli" --version
}

[ "$#" -ge 1 ] || usage
part=$1
shift
case "$part" in
  pegasus) [ "$#" -eq 1 ] || usage; build_pegasus "$1" ;;
  sfcb) [ "$#" -eq 3 ] || usage; build_sfcb "$1" "$2" "$3" ;;
  pywbem) build_pywbem "$@" ;;
  *) usage ;;
esac
