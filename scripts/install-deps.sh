#!/usr/bin/env bash
# Installs with apt-get what is missing on this Debian 12 machine:
#   install-deps.sh run    what building and running Brevant needs
#   install-deps.sh test   that, and what the tests, fuzz targets and
#                          benchmarks need: clang, the reference libraries,
#                          an X server, and the IRC, SOCKS and telnet peers
# The tests start every peer themselves, on a free loopback port. Installing
# them starts no system service and leaves none enabled: package scripts may
# not start a daemon while apt runs, the units the new packages enable are
# disabled again, and the two peers whose packages bring daemons of their
# own are unpacked beside the system instead (see `peers` below).
set -euo pipefail

set_name=${1:-test}
case "$set_name" in
run | test) ;;
*)
  echo "usage: $0 [run|test]" >&2
  exit 2
  ;;
esac

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6webenginecore6-bin
  # The engine's private headers and Qt Core's, which they include (a
  # download request's page is read from its private class), and the QML
  # modules that CMake's Qt 6 WebEngine package then looks for.
  qt6-webengine-private-dev qt6-base-private-dev
  qml6-module-qtwebengine qml6-module-qtwebengine-controlsdelegates
  # The PDF module prints and previews the engine's PDF of a page.
  qt6-pdf-dev
  libqt6opengl6-dev libgl-dev libxkbcommon-dev
  libjpeg62-turbo-dev
  fonts-thai-tlwg fonts-dejavu-core fonts-symbola
)

test_packages=(
  xvfb xauth imagemagick xdotool
  clang-14 libclang-rt-14-dev clang-format
  libbenchmark-dev libvterm-dev
  ngircd inspircd dante-server microsocks
  socat vttest irssi weechat-headless weechat-plugins
  netcat-openbsd tmux procps strace python3
  # What inetutils telnetd, unpacked below, links against.
  libkrb5-3 libk5crypto3 libcom-err2 libtinfo6
)

# Peers unpacked with dpkg-deb instead of installed, into
# $BREVANT_PEERS/<package> (the tests and scripts/peers/ look there):
# ircd-hybrid conflicts with ngircd as a package, and inetutils telnetd
# depends on an inet superserver and a system log daemon, which apt would
# install and start for the whole network.
peers_dir=${BREVANT_PEERS:-/opt/brevant-peers}
unpacked_peers=(ircd-hybrid inetutils-telnetd)

packages=("${run_packages[@]}")
[ "$set_name" = test ] && packages+=("${test_packages[@]}")

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

updated=no
apt_update() {
  if [ "$updated" = no ]; then
    $sudo apt-get update -q
    updated=yes
  fi
}

# The services of packages installed now: systemd units and init scripts.
services_of() {
  local p
  for p in "$@"; do
    dpkg-query -L "$p" 2>/dev/null | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$|^/etc/init\.d/[^/]+$' || true
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  # While apt runs, no package script may start a service (invoke-rc.d and
  # deb-systemd-invoke ask this file). A policy of the machine's own is put
  # back afterwards.
  policy=/usr/sbin/policy-rc.d
  kept=""
  if [ -e "$policy" ]; then
    kept=$(mktemp "$policy.brevant.XXXXXX")
    $sudo cp -p "$policy" "$kept"
  fi
  restore_policy() {
    if [ -n "$kept" ]; then $sudo mv -f "$kept" "$policy"; else $sudo rm -f "$policy"; fi
  }
  trap restore_policy EXIT
  printf '#!/bin/sh\n# Installing Brevant'\''s dependencies: no service starts.\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"

  apt_update
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

  restore_policy
  trap - EXIT

  # The units and init scripts that the packages installed now enabled
  # (the IRC and SOCKS servers) are disabled again, and stopped should
  # anything have started them. Packages that were here before keep their
  # services as they were.
  while read -r path; do
    [ -n "$path" ] || continue
    name=$(basename "$path")
    case "$path" in
    */systemd/system/*)
      if command -v deb-systemd-helper >/dev/null; then
        $sudo deb-systemd-helper disable "$name" >/dev/null 2>&1 || true
      fi
      if [ -d /run/systemd/system ]; then
        $sudo systemctl disable --now "$name" >/dev/null 2>&1 || true
      fi
      ;;
    /etc/init.d/*)
      $sudo update-rc.d "$name" disable >/dev/null 2>&1 || true
      if [ ! -d /run/systemd/system ] && [ -x "$path" ]; then
        $sudo "$path" stop >/dev/null 2>&1 || true
      fi
      ;;
    esac
  done < <(services_of "${missing[@]}")
fi

[ "$set_name" = test ] || exit 0

# The unpacked peers, each in a folder of its own.
for peer in "${unpacked_peers[@]}"; do
  dest=$peers_dir/$peer
  [ -f "$dest/.unpacked" ] && continue
  tmp=$(mktemp -d)
  chmod 755 "$tmp" # apt's download user writes here
  if ! (cd "$tmp" && apt-get download "$peer" 2>/dev/null); then
    apt_update
    (cd "$tmp" && apt-get download "$peer")
  fi
  $sudo rm -rf "$dest"
  $sudo mkdir -p "$dest"
  $sudo dpkg-deb -x "$tmp"/"${peer}"_*.deb "$dest"
  $sudo touch "$dest/.unpacked"
  rm -rf "$tmp"
done
