#!/usr/bin/env bash
# Builds the Debian packages and checks them:
#   - their metadata and contents (dpkg-deb --info, -c), lintian (errors fail,
#     warnings are shown);
#   - systemd-analyze verify on every unit they ship;
#   - a development tree installed with another prefix builds and runs a
#     program through pkg-config and through find_package(ZarnCommon);
#   - zarn-register against stub broker commands;
#   - only when CI is set (CI runs as root on a scratch machine): installs the
#     packages into the real root, serves the installed module with the
#     installed zarn-cimd on a free loopback port, talks to it with wbemcli,
#     purges the packages and checks that only configuration files are left.
#
#   bash scripts/test-packages.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
version=$(sed -n 's/^project(ZARN VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
# Where libpam finds modules by name.
pamdir=/lib/$multiarch/security
root=/opt/brivel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
pass() { echo "ok: $*"; }
failed() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
stage() { echo; echo "=== packages: $* ==="; }

stage "build"
bash scripts/build-packages.sh "$build" >/dev/null
packages=(libzarn-common1 libzarn-common-dev zarn-internal-module zarn-cimd zarn-invoke-method zarnctl libpam-zarn-session)
debs=()
for p in "${packages[@]}"; do
  deb=$build/packages/${p}_${version}_${arch}.deb
  if [ -f "$deb" ]; then debs+=("$deb"); else failed "no package $deb"; fi
done
[ ${#debs[@]} -eq ${#packages[@]} ] || { ls -l "$build/packages" >&2; exit 1; }
pass "built ${packages[*]}"

stage "metadata and contents"
deb_of() { printf '%s' "$build/packages/${1}_${version}_${arch}.deb"; }
field() { dpkg-deb --field "$(deb_of "$1")" "$2"; }
# package | a dependency it must state
while IFS='|' read -r p dep; do
  depends=$(field "$p" Depends)
  found=0
  while read -r d; do
    [[ "$d" == "$dep"* ]] && found=1
  done < <(tr ',' '\n' <<<"$depends")
  if [ $found -eq 1 ]; then pass "$p depends on $dep"; else failed "$p: Depends '$depends' lacks $dep"; fi
done <<EOF
libzarn-common1|libc6
libzarn-common1|libboost-regex
libzarn-common1|libtinyxml
libzarn-common-dev|libzarn-common1 (= $version)
libzarn-common-dev|libboost-thread-dev
zarn-internal-module|libzarn-common1 (= $version)
zarn-internal-module|zarn-invoke-method (= $version)
zarn-internal-module|libjson-c
zarn-cimd|zarn-internal-module (= $version)
zarn-cimd|libpam0g
zarn-cimd|libsystemd0
zarn-cimd|libcurl
zarn-invoke-method|libcurl
zarnctl|libzarn-common1 (= $version)
zarnctl|libcurl
zarnctl|libjson-c
libpam-zarn-session|libpam0g
EOF
for p in "${packages[@]}"; do
  [ "$(field "$p" Version)" = "$version" ] || failed "$p: version $(field "$p" Version), not $version"
  [ -n "$(field "$p" Maintainer)" ] && [ "$(field "$p" Description | wc -l)" -gt 1 ] ||
    failed "$p: no maintainer or no long description"
done

# Listings are kept in files and searched there: grep -q ending a pipe early
# would fail the pipe (pipefail) by chance.
for p in "${packages[@]}"; do
  dpkg-deb -c "$(deb_of "$p")" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' > "$work/contents-$p"
  dpkg-deb --ctrl-tarfile "$(deb_of "$p")" | tar -t > "$work/control-$p"
done
contents() { cat "$work/contents-$1"; }
holds() { grep -qxF "$2" "$work/contents-$1"; }
# package | a path it must hold
while IFS='|' read -r p path; do
  if holds "$p" "$path"; then pass "$p holds $path"; else failed "$p lacks $path"; fi
done <<EOF
libzarn-common1|$root/lib/libzarn-common.so.1
libzarn-common-dev|$root/lib/libzarn-common.so
libzarn-common-dev|$root/include/zarn/InstallRoot.h
libzarn-common-dev|$root/lib/pkgconfig/zarn-common.pc
libzarn-common-dev|$root/lib/cmake/ZarnCommon/ZarnCommonConfig.cmake
zarn-internal-module|$root/lib/cmpi/libZARN_Internal_Module.so
zarn-internal-module|$root/share/zarn/schema/ZARN_Internal_Module.mof
zarn-internal-module|$root/share/zarn/schema/ZARN_Internal_Module.reg
zarn-internal-module|$root/share/zarn/schema/ZARN_Internal_Module-registration.mof
zarn-internal-module|$root/var/lib/zarn/core/service.xml
zarn-internal-module|$root/var/lib/zarn/core/provider/provider.xml
zarn-internal-module|$root/etc/zarn/zarn.xml
zarn-internal-module|$root/bin/zarn-register
zarn-internal-module|$root/share/zarn/pam.d/sfcb
zarn-internal-module|$root/share/zarn/pam.d/wbem
zarn-internal-module|$root/bin/zarn-scheduler-wake
zarn-internal-module|/lib/systemd/system/zarn-scheduler-wake.service
zarn-internal-module|/lib/systemd/system/zarn-scheduler-wake.timer
zarn-cimd|$root/bin/zarn-cimd
zarn-cimd|$root/bin/zarn-cimd-passwd
zarn-cimd|/lib/systemd/system/zarn-cimd.service
zarn-cimd|$root/share/zarn/cimd/zarn-cimd.xml.sample
zarn-cimd|$root/share/zarn/cimd/pam.d/zarn-cimd
zarn-invoke-method|$root/share/zarn/zarn_invoke_method
zarnctl|$root/bin/zarnctl
zarnctl|$root/share/man/man1/zarnctl.1.gz
zarnctl|$root/share/bash-completion/completions/zarnctl
zarnctl|/usr/share/bash-completion/completions/zarnctl
libpam-zarn-session|$pamdir/pam_zarn_session.so
EOF
# The PAM module stands alone in the broker's login: nothing below the root.
if grep -q "^$root/" "$work/contents-libpam-zarn-session"; then
  failed "libpam-zarn-session holds files below $root"
fi
for p in "${packages[@]}"; do
  for f in copyright changelog.Debian.gz; do
    holds "$p" "/usr/share/doc/$p/$f" || failed "$p lacks /usr/share/doc/$p/$f"
  done
  # Nothing outside the installation root and the places Debian and systemd
  # look in; in particular no test, benchmark or build file.
  stray=$(contents "$p" | grep -vE "^($root(/.*)?|/lib(/systemd(/system(/zarn-[a-z-]+\.(service|timer))?)?|/$multiarch(/security(/pam_zarn_session\.so)?)?)?|/usr(/share(/doc(/$p(/.*)?)?|/lintian(/overrides(/$p)?)?|/bash-completion(/completions(/zarnctl)?)?)?)?|/opt)?$" || true)
  [ -z "$stray" ] || failed "$p holds files outside its places: $stray"
  if grep -qiE '/(tests?|bench)/|gtest|benchmark' "$work/contents-$p"; then failed "$p holds test files"; fi
done
# Every file a plain install lays down is in a package: an install() rule
# without a component would leave its file out of them all. The PAM module
# is the one file a package puts elsewhere: below the prefix in a plain
# install, in the system's PAM directory in its package.
DESTDIR=$work/plain cmake --install "$build" --prefix "$root" >/dev/null
[ -f "$work/plain$root/lib/security/pam_zarn_session.so" ] ||
  failed "a plain install has no $root/lib/security/pam_zarn_session.so"
unpackaged=$(comm -23 <(cd "$work/plain" && find . ! -type d | sed 's|^\.||' |
  grep -vxF "$root/lib/security/pam_zarn_session.so" | sort) \
  <(cat "$work"/contents-* | sort -u))
[ -z "$unpackaged" ] || failed "installed but in no package: $unpackaged"
# A path in two packages would make dpkg refuse the second one.
dups=$(for p in "${packages[@]}"; do dpkg-deb -c "$(deb_of "$p")" | awk '$1 !~ /^d/ { print $6 }'; done | sort | uniq -d)
[ -z "$dups" ] || failed "files in more than one package: $dups"
conffiles=$(dpkg-deb --ctrl-tarfile "$(deb_of zarn-internal-module)" | tar -xO ./conffiles 2>/dev/null || true)
[ "$conffiles" = "$root/etc/zarn/zarn.xml" ] || failed "zarn-internal-module conffiles: '$conffiles'"
for s in postinst prerm postrm; do
  grep -qx "./$s" "$work/control-zarn-internal-module" ||
    failed "zarn-internal-module has no $s"
done
pass "contents checked"

stage "lintian"
set +e
lint=$(timeout 600 lintian --tag-display-limit 0 "${debs[@]}" 2>&1)
lint_status=$?
set -e
printf '%s\n' "$lint" | grep -v '^running with root privileges' || true
if grep -q '^E: ' <<<"$lint"; then
  failed "lintian reports errors"
elif [ $lint_status -ne 0 ]; then
  failed "lintian failed (exit status $lint_status)"
else
  pass "lintian: no errors"
fi

stage "systemd units"
tree=$work/tree
mkdir -p "$tree"
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$tree"; done
# The units name the real root; verify copies that name the unpacked tree,
# so their programs are found without installing anything.
units=$work/units
mkdir -p "$units" "$tree$root/var"
for u in "$tree"/lib/systemd/system/*; do
  sed "s|$root|$tree$root|g" "$u" > "$units/$(basename "$u")"
done
set +e
verify=$(timeout 120 systemd-analyze verify "$units"/* 2>&1)
verify_status=$?
set -e
[ -z "$verify" ] || printf '%s\n' "$verify"
if [ $verify_status -ne 0 ] || grep -qF "$units" <<<"$verify"; then
  failed "systemd-analyze verify"
else
  pass "systemd-analyze verify: $(cd "$units" && echo *)"
fi
unit=$tree/lib/systemd/system/zarn-cimd.service
for line in "Type=notify" "Restart=on-failure" "NoNewPrivileges=yes" "ProtectSystem=strict" \
  "ReadWritePaths=$root/var" "PrivateTmp=yes" "ProtectHome=yes" "ExecStart=$root/bin/zarn-cimd"; do
  grep -qxF "$line" "$unit" || failed "zarn-cimd.service lacks $line"
done
nm -D "$tree$root/bin/zarn-cimd" > "$work/zarn-cimd.symbols"
grep -q ' U sd_notify' "$work/zarn-cimd.symbols" || failed "zarn-cimd does not call sd_notify"
pam_exports=$(nm -D --defined-only "$tree$pamdir/pam_zarn_session.so" | awk '{ print $3 }' | sort | tr '\n' ' ')
if [ "$pam_exports" = "pam_sm_authenticate pam_sm_setcred " ]; then
  pass "pam_zarn_session.so exports only pam_sm_authenticate and pam_sm_setcred"
else
  failed "pam_zarn_session.so exports: $pam_exports"
fi

stage "a development tree installed elsewhere"
dev=$work/dev-root
for c in common dev; do cmake --install "$build" --prefix "$dev" --component "$c" >/dev/null; done
cat > "$work/root.cpp" <<'EOF'
#include <iostream>
#include "zarn/InstallRoot.h"
int main() { std::cout << ZARN::installPath("etc") << "\n"; }
EOF
if grep -rqF "$root" "$dev/lib/pkgconfig" "$dev/lib/cmake"; then
  failed "the development files name $root: $(grep -rlF "$root" "$dev/lib/pkgconfig" "$dev/lib/cmake")"
fi
flags=$(PKG_CONFIG_PATH="$dev/lib/pkgconfig" pkg-config --cflags --libs zarn-common)
# shellcheck disable=SC2086
if timeout 300 g++ -std=c++17 -o "$work/root-pc" "$work/root.cpp" $flags &&
  [ "$(ZARN_ROOT=/zarn-test timeout 30 "$work/root-pc")" = /zarn-test/etc ]; then
  pass "pkg-config: built and ran a program against $dev"
else
  failed "pkg-config --cflags --libs zarn-common ($flags) does not build a program against $dev"
fi
mkdir -p "$work/consumer"
cp "$work/root.cpp" "$work/consumer/"
cat > "$work/consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.18)
project(consumer CXX)
find_package(ZarnCommon 1 REQUIRED)
add_executable(root root.cpp)
target_link_libraries(root PRIVATE ZarnCommon::zarn-common)
EOF
if timeout 300 cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$dev" >"$work/consumer.log" 2>&1 &&
  timeout 300 cmake --build "$work/consumer/build" >>"$work/consumer.log" 2>&1 &&
  [ "$(ZARN_ROOT=/zarn-test timeout 30 "$work/consumer/build/root")" = /zarn-test/etc ]; then
  pass "find_package(ZarnCommon): built and ran a program against $dev"
else
  cat "$work/consumer.log" >&2
  failed "find_package(ZarnCommon) does not build a program against $dev"
fi

stage "zarn-register"
if bash tests/packaging/zarn_register_test.sh "$tree$root/bin/zarn-register" "$tree$root"; then
  pass "zarn-register"
else
  failed "zarn-register"
fi

if [ -n "${CI:-}" ]; then
  stage "install, serve, purge (CI)"
  bash tests/packaging/installed_packages_test.sh "${debs[@]}" || failed "installed packages"
else
  echo
  echo "(CI is not set: the packages are not installed into this machine's root)"
fi

echo
if [ $failures -ne 0 ]; then
  echo "packages: $failures check(s) failed" >&2
  exit 1
fi
echo "packages: all checks passed"
