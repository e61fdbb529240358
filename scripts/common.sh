# Shared by scripts/run and scripts/test: install what is missing, configure
# and build.  Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Debian 12 packages the build and the tests need.
PACKAGES=(
  build-essential cmake pkg-config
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
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build_tree DIR [cmake options...]: configure once, then build incrementally.
build_tree() {
  local dir="$1"; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" "$@"
  fi
  cmake --build "$dir" -j "$JOBS"
}
