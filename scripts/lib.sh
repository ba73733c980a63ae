#!/usr/bin/env bash
# Shared helpers of scripts/run and scripts/test. Sourced, not run.

# What building and running the program need.
LUMIWAND_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6svg6
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libpulse-dev libsndfile1-dev
  librsvg2-bin
  gettext
  xdg-utils libevdev-dev
)
# What configuring the test suites and benchmarks needs: their libraries and the validators that
# the suites name at configure time.
LUMIWAND_SUITE_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils appstream)
# What the tests add: the suites' libraries, the real parts they run against, the sanitizer and
# fuzzing runtime, and the gates' tools (formatter, linter, package checker).
LUMIWAND_TEST_PACKAGES=(
  "${LUMIWAND_SUITE_PACKAGES[@]}"
  git clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth xdotool x11-utils imagemagick
  pulseaudio pulseaudio-utils sox
  umockdev dbus python3 python3-dbusmock python3-pyatspi at-spi2-core
  dpkg-dev file valgrind lintian
  qt6-multimedia-dev
)

# What scripts/bench adds: Debian 12's other sound server, to measure the sound path on both.
LUMIWAND_BENCH_PACKAGES=(pipewire pipewire-pulse wireplumber dbus-x11)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds one preset; extra arguments name targets.
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  if [ "$#" -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
  else
    cmake --build --preset "$preset"
  fi
}
