#!/usr/bin/env bash
# Installs the system packages and the Node packages the build and the tests need; skips what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev nlohmann-json3-dev googletest libgtest-dev
  xvfb xauth xdotool xclip webkit2gtk-driver chromium dbus
  clang libclang-rt-14-dev
  desktop-file-utils appstream librsvg2-bin icoutils icnsutils x11-utils lintian
  # WebKit's sandbox for the web view's process: the app turns it on where these can run.
  bubblewrap xdg-dbus-proxy
  # The faces that draw what the bundled Latin ones cannot (every script, colour emoji): the
  # package recommends them, and the register tests draw multilingual text in them.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # Two instances on loopback carry one journal folder between two apps in the sync test and
  # benchmark; the app itself never needs it (its package only suggests it).
  syncthing
  # The desktop's accessibility bus and a reader of it: the test of what assistive technology
  # finds in the real app.
  at-spi2-core gir1.2-atspi-2.0 python3-gi
)
if ! command -v node >/dev/null 2>&1; then APT_PACKAGES+=(nodejs npm); fi

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then missing+=("$pkg"); fi
done
if ((${#missing[@]})); then
  echo "Installing system packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.installed-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
