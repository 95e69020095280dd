#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12 machine, and fetches
# the icon fonts into .deps/. Safe to run again: it only does what is still missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# What every build needs, then the Qt of the build: 5.15 unless ORVO_QT=6.
packages=(
    build-essential cmake git ccache
    libbenchmark-dev
    clang libclang-rt-14-dev llvm-14
    xvfb xauth imagemagick fonts-open-sans
    nodejs npm
    lintian appstream desktop-file-utils sqlite3
    # Tests only: a keyring of their own in a private D-Bus session.
    dbus-bin dbus-daemon gnome-keyring
)
if [ "${ORVO_QT:-5}" = 6 ]; then
    # Qt 6's CMake packages look some of their own dependencies up with pkg-config.
    packages+=(
        pkg-config qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
        libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n
        qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
        qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
        qml6-module-qtquick-controls qml6-module-qtquick-templates
        qml6-module-qt-labs-platform qml6-module-qt-labs-settings qml6-module-qt-labs-folderlistmodel
        qml6-module-qttest
        qtkeychain-qt6-dev
    )
else
    packages+=(
        qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev
        libqt5sql5-sqlite
        qml-module-qtqml qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
        qml-module-qtquick-controls2 qml-module-qtquick-templates2
        qml-module-qtqml-models2
        qml-module-qt-labs-platform qml-module-qt-labs-settings qml-module-qt-labs-folderlistmodel qml-module-qttest
        qttranslations5-l10n
        qtkeychain-qt5-dev
    )
fi

missing=()
for p in "${packages[@]}"; do
    # npm may come with a Node.js that did not come from Debian; then it needs no package.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Icon fonts and their metadata, from the npm registry: build inputs, never committed.
deps="$root/.deps"
fetch() { # package@version folder check-file
    local package=$1 dir=$2 check=$3
    [ -f "$deps/$dir/$check" ] && return 0
    local tmp; tmp="$(mktemp -d)"
    (cd "$tmp" && npm pack --silent "$package" >/dev/null)
    mkdir -p "$deps/$dir"
    tar -xzf "$tmp"/*.tgz -C "$deps/$dir" --strip-components=1
    rm -rf "$tmp"
    [ -f "$deps/$dir/$check" ] || { echo "setup: $package lacks $check" >&2; exit 1; }
}
fetch @fortawesome/fontawesome-free@5.15.4 fontawesome-free webfonts/fa-solid-900.ttf
fetch font-awesome@4.7.0 font-awesome fonts/fontawesome-webfont.ttf
echo "setup: ready"
