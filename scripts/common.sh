# Shared by scripts/run and scripts/test: install what is missing, configure
# and build.  Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Debian 12 packages the build and the tests need.
PACKAGES=(
  build-essential cmake pkg-config
  # Every tree is built through the compiler cache.
  ccache
  qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev
  # Sine, cosine, exponential and decimal input correctly rounded to the
  # extended format, the same bits on every machine.
  libmpfr-dev libgmp-dev
  # The picture files' PNG writer; Qt's would load QtGui into --render.
  libpng-dev zlib1g-dev
  # Animated pictures.
  libgif-dev
  # The manual page is made of --help, the PNG icons of the SVG.
  help2man librsvg2-bin
  # The tests read printed pages back.
  poppler-utils
  # The tests write every number under locales with a decimal comma.
  locales-all
)

# The WebAssembly build (scripts/web-build): emscripten, and dpkg-dev to
# unpack Debian's sources of GMP and MPFR.
WEB_PACKAGES=(emscripten dpkg-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# How long apt waits for another installation (a fresh machine's updates, a
# second script) to release the package database, in seconds.
APT_LOCK_TIMEOUT="${APT_LOCK_TIMEOUT:-900}"

apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" "$@"
}

# dpkg_wait ARGS...: dpkg itself cannot wait for the lock: retry while the
# database is locked, as long as apt would wait.
dpkg_wait() {
  local waited=0 out status
  while :; do
    status=0
    out="$(as_root dpkg "$@" 2>&1)" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "lock" <<<"$out" || [ "$waited" -ge "$APT_LOCK_TIMEOUT" ]; then
      [ -n "$out" ] && echo "$out" >&2
      return "$status"
    fi
    sleep 5
    waited=$((waited + 5))
  done
}

# The configuration of build/ that scripts/run and scripts/test share, so
# that either builds on what the other built: Release, the tests on, and
# through the compiler cache, so that a stage's tree that compiles the same
# sources with the same flags (the one without Qt) takes these objects
# instead of compiling them again.  In depend mode a miss costs no second
# run of the preprocessor.
CACHED="/usr/bin/env;CCACHE_DEPEND=1;ccache"
# Every tree the scripts configure (the stages' too) goes through the cache:
# a second run, or a tree configured again, compiles only what changed.
CACHE_FLAGS=("-DCMAKE_CXX_COMPILER_LAUNCHER=$CACHED" "-DCMAKE_C_COMPILER_LAUNCHER=$CACHED")
MAIN_TREE_FLAGS=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "${CACHE_FLAGS[@]}")

# through_cache DIR: DIR is a configured tree whose compiler launcher is the
# cache.
through_cache() {
  [ -f "$1/CMakeCache.txt" ] &&
    [ "$(sed -n "s/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p" "$1/CMakeCache.txt")" = "$CACHED" ]
}

# configure_main_tree: build/ configured as above; a tree configured
# otherwise (by hand, without the cache or the tests) is brought to it.
configure_main_tree() {
  local dir="$ROOT/build"
  if through_cache "$dir" &&
     grep -qx 'BUILD_TESTING:BOOL=ON' "$dir/CMakeCache.txt" &&
     grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$dir/CMakeCache.txt"; then
    return
  fi
  cmake -S "$ROOT" -B "$dir" "${MAIN_TREE_FLAGS[@]}"
}

# configure_cached DIR FLAGS...: DIR configured with FLAGS through the
# cache when it is new or was configured without it; otherwise left as it
# is (its build reconfigures itself when a CMakeLists changes).
configure_cached() {
  local dir="$1"; shift
  through_cache "$dir" && return
  cmake -S "$ROOT" -B "$dir" "$@" "${CACHE_FLAGS[@]}"
}

# build_main_tree [targets...]: configured, then built incrementally (every
# target when none is named).
build_main_tree() {
  configure_main_tree
  local targets=()
  local t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$ROOT/build" -j "$JOBS" "${targets[@]}"
}
