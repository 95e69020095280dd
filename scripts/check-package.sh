#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh left in out/packages/ (or the folder given):
# lintian finds no error, the menu entry and the AppStream metadata validate, every QML module the
# program imports is one of its dependencies, and the program unpacked from its package starts
# headless against the unpacked substitute driver and records the module's answer to a consult.
# The demo profile writer comes from the package build (build-package/, or $ORVO_PACKAGE_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ORVO_QT=6 checks the Qt 6 packages (out/packages-qt6/, build-package-qt6/).
qt="${ORVO_QT:-5}"
suffix=""; [ "$qt" = 5 ] || suffix="-qt$qt"
out="${1:-$root/out/packages$suffix}"
build="${ORVO_PACKAGE_BUILD_DIR:-$root/build-package$suffix}"

fail() { echo "check-package: $*" >&2; exit 1; }
only() { # pattern: the one file that matches
    local found=("$out"/$1)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one $1 in $out"
    echo "${found[0]}"
}
main="$(only 'ativador-orvo_*.deb')"
sim="$(only 'ativador-orvo-simulator_*.deb')"

echo "== lintian"
lintian --fail-on error --display-level '>=warning' "$main" "$sim" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$main" "$sim" >/dev/null 2>&1 || fail "lintian reports errors"

tmp="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
pkg="$tmp/root"
dpkg-deb -x "$main" "$pkg"

echo "== contents"
[ -x "$pkg/usr/bin/ativador-orvo" ] || fail "no program in /usr/bin"
desktop=("$pkg"/usr/share/applications/*.desktop)
metainfo=("$pkg"/usr/share/metainfo/*.metainfo.xml)
[ -f "${desktop[0]}" ] && [ -f "${metainfo[0]}" ] || fail "no desktop entry or metainfo"
[ -f "$pkg/usr/share/man/man1/ativador-orvo.1.gz" ] || fail "no man page"
icon="$(sed -n 's/^Icon=//p' "${desktop[0]}")"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$pkg/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}x${size} icon $icon"
done
if dpkg-deb -f "$main" Depends | grep -q ativador-orvo-simulator; then
    fail "the program must not depend on the simulator"
fi
# Each Qt's package depends on that Qt's libraries, modules and plugins, and on none of the other's.
other=6; [ "$qt" = 6 ] && other=5
depends_list="$(dpkg-deb -f "$main" Depends)"
for lib in "libqt${qt}core" "libqt${qt}keychain"; do
    grep -q "$lib" <<<"$depends_list" || fail "the package does not depend on $lib: $depends_list"
done
if [ "$other" = 5 ]; then foreign='libqt5|qml-module-|qttranslations5|qt5keychain'; else foreign='libqt6|qml6-module-|qt6-'; fi
if grep -Eo "(^|, )[^ ,]*($foreign)[^ ,]*" <<<"$depends_list"; then
    fail "the Qt $qt package depends on Qt $other's packages (above)"
fi
echo "dependencies: Qt $qt only"
[ -x "$pkg/usr/bin/ativador-orvo-cli" ] || fail "no command line program in /usr/bin"
[ -f "$pkg/usr/share/man/man1/ativador-orvo-cli.1.gz" ] || fail "no man page of the command line"
for unit in ativador-orvo-saude@.service ativador-orvo-saude@.timer; do
    [ -f "$pkg/lib/systemd/system/$unit" ] || fail "no $unit"
done
echo "program, command line, menu entry, metainfo, man pages, icons, health timer: present"

# The health timer's units as systemd reads them, the service pointed at the unpacked program.
if command -v systemd-analyze >/dev/null; then
    echo "== systemd-analyze verify"
    units="$tmp/units"
    mkdir -p "$units"
    sed "s|/usr/bin/ativador-orvo-cli|$pkg/usr/bin/ativador-orvo-cli|" \
        "$pkg/lib/systemd/system/ativador-orvo-saude@.service" >"$units/ativador-orvo-saude@.service"
    cp "$pkg/lib/systemd/system/ativador-orvo-saude@.timer" "$units/"
    (cd "$units" && systemd-analyze verify --man=no ./ativador-orvo-saude@root.timer \
        ./ativador-orvo-saude@root.service) || fail "systemd does not accept the health timer's units"
fi

# The training command and its menu entry come with the substitute driver.
simpkg="$tmp/simroot"
dpkg-deb -x "$sim" "$simpkg"
training_desktop=("$simpkg"/usr/share/applications/*.desktop)
[ -x "$simpkg/usr/bin/ativador-orvo-treino" ] && [ -f "${training_desktop[0]}" ] ||
    fail "no training command or menu entry in the simulator package"
sh -n "$simpkg/usr/bin/ativador-orvo-treino" || fail "the training command is not a valid shell script"
[ -x "$simpkg/usr/libexec/ativador-orvo/orvo-demo-profile" ] || fail "no demo profile writer for training"
echo "training command and menu entry: present"

echo "== desktop-file-validate"
desktop-file-validate "${desktop[0]}"
desktop-file-validate "${training_desktop[0]}"
echo "== appstreamcli validate"
appstreamcli validate --no-net "${metainfo[0]}"

# A QML import is looked up the way the engine does: the version on the last part of the name,
# then on the earlier parts, then without a version. Imports found nowhere on the system are the
# program's own (registered types and compiled-in modules).
echo "== QML modules"
qml_root="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt$qt/qml"
names() { tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | grep -v '^$'; }
direct="$(dpkg-deb -f "$main" Depends | names)"
# A module that a dependency brings along (one step down) is installed as surely as a direct one.
depends=" $( { echo "$direct"; for p in $direct; do dpkg-query -W -f='${Depends}' "$p" 2>/dev/null | names; done; } |
    sort -u | tr '\n' ' ') "
missing=()
while read -r uri version; do
    IFS=. read -r -a parts <<<"$uri"
    candidates=()
    for ((i = ${#parts[@]} - 1; i >= 0; i--)); do
        versioned=("${parts[@]}")
        versioned[i]="${parts[i]}.${version%%.*}"
        candidates+=("$(IFS=/; echo "${versioned[*]}")")
    done
    candidates+=("$(IFS=/; echo "${parts[*]}")")
    for candidate in "${candidates[@]}"; do
        qmldir="$qml_root/$candidate/qmldir"
        [ -f "$qmldir" ] || continue
        owner="$(dpkg -S "$qmldir" | head -1 | sed 's/: .*//; s/:.*//')"
        if [[ "$depends" == *" $owner "* ]]; then
            echo "$uri $version: $owner"
        else
            missing+=("$owner ($uri)")
        fi
        break
    done
done < <(grep -rhoE '^[[:space:]]*\.?import[[:space:]]+[A-Za-z][A-Za-z0-9_.]*[[:space:]]+[0-9]+(\.[0-9]+)?' \
             "$root/qml" | awk '{print $2, $3}' | sort -u)
[ ${#missing[@]} -eq 0 ] || fail "not among the package's dependencies: ${missing[*]} (packaging/CMakeLists.txt, ORVO_QML_DEPENDS)"

# Installed and purged with dpkg in a throw-away root (maintainer scripts run outside it, told
# where it is by DPKG_ROOT): the install makes the machine's installation identifier outside
# /etc, and the purge leaves no file of either package behind.
echo "== install and purge"
inst="$tmp/install"
mkdir -p "$inst/var/lib/dpkg/info" "$inst/var/lib/dpkg/updates" "$inst/var/log"
touch "$inst/var/lib/dpkg/status" "$inst/var/lib/dpkg/available"
in_root() { dpkg --root="$inst" --log=/dev/null --force-depends --force-script-chrootless "$@" >"$tmp/dpkg.log" 2>&1 ||
    { cat "$tmp/dpkg.log" >&2; fail "dpkg $*"; }; }
in_root -i "$main" "$sim"
id_file="$(find "$inst/var/lib" -path "$inst/var/lib/dpkg" -prune -o -name installation-id.conf -print)"
[ -n "$id_file" ] && grep -Eq '^UUID=[0-9a-f]{32}$' "$id_file" ||
    fail "the install made no installation identifier"
[ ! -e "$inst/etc/xdg" ] || fail "the install wrote under /etc/xdg"
echo "installation identifier: ${id_file#$inst}"
in_root --purge ativador-orvo-simulator ativador-orvo
left="$(cd "$inst" && find . -mindepth 1 \( -path ./var/lib/dpkg -o -path ./var/log \) -prune -o ! -type d -print)"
[ -z "$left" ] || fail "purge left behind: $left"
echo "purge leaves nothing behind"

# The unpacked program, a throw-away profile and the unpacked substitute driver: the header bar
# consults the module about a second after the window becomes active, and the answer lands in
# the transaction table. SIGTERM ends the program in order, writing everything still queued.
echo "== headless start from the unpacked package"
dpkg-deb -x "$sim" "$pkg"
driver="$(find "$pkg/usr/lib" -name libsatsim.so | head -1)"
[ -n "$driver" ] || fail "no libsatsim.so in the simulator package"
profile="$tmp/profile"
mkdir -p "$profile"/{home,config,data,xdg,cache,tmp,simulator,runtime}
chmod 700 "$profile/runtime"
export HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
export XDG_CONFIG_DIRS="$profile/xdg" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/runtime"
export TMPDIR="$profile/tmp" ORVO_SIM_STATE_DIR="$profile/simulator"
# A copy of the program the technician (or a test) is running must not make this check fail.
export ORVO_INSTANCE_LOCK_DIR="$profile/tmp"
# The profile's secrets stay in its files, out of the keyring of whoever runs the check.
export ORVO_KEYRING=off
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
unset ORVO_DRIVER_HOST ORVO_DRIVER_IN_PROCESS ORVO_SIM_FAULT
"$build/tools/demoprofile/orvo-demo-profile" "$driver" 2>"$tmp/profile.log" ||
    { cat "$tmp/profile.log" >&2; fail "the demo profile could not be written"; }

db="$XDG_DATA_HOME/Central Orvo/database/zev_db.db"
consult="code = 'ConsultarSAT' AND msg LIKE '%|08000|%'"
answered() {
    [ -f "$db" ] && [ "$(sqlite3 -readonly "$db" \
        "SELECT count(*) FROM TransactionTable WHERE $consult" 2>/dev/null || echo 0)" -gt 0 ]
}
"$pkg/usr/bin/ativador-orvo" >"$tmp/program.log" 2>&1 &
pid=$!
# When the package ships the driver host, the driver must run in the host from the unpacked
# folder, not inside the program.
host="$pkg/usr/libexec/ativador-orvo/orvo-driver-host"
host_seen=0
host_running() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        [ "$(readlink "$exe" 2>/dev/null)" = "$host" ] && return 0
    done
    return 1
}
# Records may wait in the queue until the end, so a missing answer here is no failure yet.
for _ in $(seq 1 32); do
    sleep 0.25
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/program.log" >&2; fail "the program ended by itself"; }
    if [ -x "$host" ] && [ $host_seen = 0 ] && host_running; then host_seen=1; fi
    answered && [ ! -x "$host" -o $host_seen = 1 ] && break
done
kill -TERM "$pid"
for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end within 10 s of SIGTERM"
fi
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$tmp/program.log" >&2; fail "the program ended with status $status on SIGTERM"; }
if ! answered; then
    cat "$tmp/program.log" >&2
    fail "no ConsultarSAT answer 08000 in TransactionTable"
fi
if [ -x "$host" ] && [ $host_seen = 0 ]; then
    cat "$tmp/program.log" >&2
    fail "the driver did not run in the packaged host $host"
fi
sqlite3 -readonly "$db" "SELECT code, msg FROM TransactionTable WHERE $consult LIMIT 1"
[ -x "$host" ] && echo "the driver ran in the packaged host /usr/libexec/ativador-orvo/orvo-driver-host"

# The window has ended: the command line, from the same unpacked folder and profile, asks again.
echo "== command line from the unpacked package"
cli="$pkg/usr/bin/ativador-orvo-cli"
"$cli" --version
answer="$("$cli" consultar --json 2>"$tmp/cli.log")" || { cat "$tmp/cli.log" >&2; fail "ativador-orvo-cli consultar failed"; }
grep -q '"codigo": "08000"' <<<"$answer" || { echo "$answer" >&2; fail "ativador-orvo-cli consultar: no 08000"; }
echo "ativador-orvo-cli consultar: 08000"
health=0
"$cli" saude --prometheus "$tmp/orvo.prom" >"$tmp/saude.log" 2>&1 || health=$?
head -1 "$tmp/saude.log"
[ "$health" -le 2 ] || { cat "$tmp/saude.log" >&2; fail "ativador-orvo-cli saude could not check the module ($health)"; }
grep -q '^orvo_module_up{serial="[^"]*"} 1$' "$tmp/orvo.prom" || fail "no orvo_module_up 1 in the metrics file"
echo "check-package: both packages pass"
