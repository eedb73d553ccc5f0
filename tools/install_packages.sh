#!/usr/bin/env bash
# Installs the Debian packages that Tarsel needs to build, test and run, skipping
# those already present. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git
  # image files, colour, metadata
  libfreeimage-dev liblcms2-dev libexempi-dev zlib1g-dev liblodepng-dev libtiff-dev
  # settings texts, online services
  nlohmann-json3-dev libcurl4-openssl-dev ca-certificates
  # window and drawing
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri libx11-dev libxrandr-dev
  fonts-roboto-unhinted zenity
  # inference library stand-in
  libopencv-dev libopencv-dnn-dev libopencv-imgproc-dev ocl-icd-opencl-dev ocl-icd-libopencl1 opencl-headers pocl-opencl-icd
  python3-onnx python3-numpy
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils x11-xserver-utils openbox libvips-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
