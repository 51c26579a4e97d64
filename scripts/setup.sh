#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and a fresh
# machine lacks. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libexpat1-dev libssl-dev
  libhyphen-dev libcurl4-openssl-dev
  openjdk-17-jdk-headless
  ccache valgrind qemu-user libxml2-utils libxml2-dev python3-lxml locales
  clang libclang-rt-14-dev
)

# Each area lists the independent tools its tests use as oracles in
# scripts/packages/<area>.txt, one Debian package a line.
here=$(cd "$(dirname "$0")" && pwd)
for list in "$here"/packages/*.txt; do
  [ -e "$list" ] || continue
  while read -r p _; do
    [[ -z "$p" || "$p" == \#* ]] || packages+=("$p")
  done <"$list"
done

# The 32-bit stage links the font files' areas against the i386 builds of
# these libraries.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo dpkg --add-architecture i386
fi
packages+=(zlib1g-dev:i386 libjpeg62-turbo-dev:i386 libssl-dev:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so that the tests of the rule "numbers never
# follow the process locale" really run.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi
