#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing (run as root).
set -euo pipefail

packages=(cmake g++ make python3 libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev fonts-dejavu-core xvfb xauth
          clang libclang-rt-14-dev clang-format
          # SHA-256 of ballot files
          nettle-dev
          # the translation template of the desktop program (lupdate)
          qt6-tools-dev qt6-l10n-tools
          # the Debian package and the checks of what is installed
          dpkg-dev gzip groff-base desktop-file-utils libxml2-utils shared-mime-info
          # a locale with a decimal comma, made by the tests with localedef
          locales
          # results.html loaded in a real browser
          chromium)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
