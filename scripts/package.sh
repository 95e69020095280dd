#!/usr/bin/env bash
# Builds the two Debian packages from a clean Release build in build-package/ (or
# $ORVO_PACKAGE_BUILD_DIR) and leaves them in out/packages/:
#   ativador-orvo_<version>_<arch>.deb            the program (menu entry, icons, man page)
#   ativador-orvo-simulator_<version>_<arch>.deb  the substitute driver
# Tests and benchmarks are not built; ORVO_CMAKE_ARGS adds configure arguments (ccache, say).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ORVO_QT=6 makes them with Qt 6 (their dependencies name Qt 6's packages), in build-package-qt6/
# and out/packages-qt6/.
qt="${ORVO_QT:-5}"
suffix=""; [ "$qt" = 5 ] || suffix="-qt$qt"
build="${ORVO_PACKAGE_BUILD_DIR:-$root/build-package$suffix}"
out="$root/out/packages$suffix"
"$root/scripts/setup.sh"

# Debian's hardening flags, all of them. CMake reads no CPPFLAGS, so the preprocessor flags join
# the compiler's; -g is left out because the packages carry stripped programs, -Wdate-time
# because the program shows when it was built.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
flags() { dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -vx -e '-g' -e '-Wdate-time' | tr '\n' ' '; }
export CXXFLAGS="$(flags CPPFLAGS)$(flags CXXFLAGS)" LDFLAGS="$(flags LDFLAGS)"

rm -rf "$build" "$out"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DORVO_QT="$qt" \
    -DBUILD_TESTING=OFF -DORVO_BUILD_BENCH=OFF ${ORVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
