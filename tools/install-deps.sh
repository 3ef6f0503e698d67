#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Quiet and quick when everything is present.
set -euo pipefail

packages=(cmake ninja-build googletest mingw-w64 g++-mingw-w64-i686 python3
          wine wine32:i386 wine64 fonts-wine xvfb xauth nsis wixl imagemagick nginx-light
          clang-14 lld-14 clang-tidy-14 clang-format-14 libclang-rt-14-dev)
# Node.js serves the chunked test bodies; any installed node will do.
command -v node >/dev/null || packages+=(nodejs)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
