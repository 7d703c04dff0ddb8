#!/usr/bin/env bash
# Builds the Debian package as `make package` does and checks it with lintian: any error or warning
# fails (informational and pedantic tags are shown, not counted). A tag that cannot be mended may
# only be overridden in the package's own override file, each override under a comment saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
built=$(cmake --build build/host --target package)
deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$built")
if [ -z "$deb" ]; then
  echo "$built"
  echo "check-package: CPack named no package" >&2
  exit 1
fi
echo "lintian $deb"
lintian --fail-on error,warning --display-info --pedantic "$deb"
