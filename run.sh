#!/usr/bin/env bash
# Builds Brimvale if needed and runs it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/bootstrap.sh >/dev/null
echo "Brimvale is being built: the window and the terminal converter are not ready yet."
echo "Nothing was converted."
