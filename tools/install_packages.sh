#!/usr/bin/env bash
# Installs the Debian packages that Tarsel needs to build, test and run, skipping
# those already present. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake pkg-config git ninja-build
  # image files, colour, metadata
  libfreeimage-dev liblcms2-dev libexempi-dev libexiv2-dev zlib1g-dev liblodepng-dev libtiff-dev
  libjpeg62-turbo-dev libpng-dev libssl-dev
  # settings texts, online services
  nlohmann-json3-dev libcurl4-openssl-dev ca-certificates
  # window and drawing
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri libx11-dev libxrandr-dev
  fonts-roboto-unhinted fonts-font-awesome zenity xdg-utils
  # inference library stand-in
  libopencv-dev libopencv-dnn-dev libopencv-imgproc-dev ocl-icd-opencl-dev ocl-icd-libopencl1 opencl-headers pocl-opencl-icd
  python3-onnx python3-numpy
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  openssl
  xvfb xauth x11-utils x11-xserver-utils openbox libvips-tools libimage-exiftool-perl xdotool
)

# --list prints the packages one a line, for the test that checks them against the build.
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

source "$(dirname "$0")/steps.sh"
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  step "Installing packages: all ${#PACKAGES[@]} present"
  exit 0
fi

# apt's own progress goes to a log beside the builds; its end is shown if it fails.
log="$(cd "$(dirname "$0")/.." && pwd)/build/install_packages.log"
mkdir -p "$(dirname "$log")"
step "Installing packages (apt's output in $log): ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
# Set on apt's own command line, since sudo does not pass the environment on;
# with no terminal to ask on, a question would stop the install for good.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1 </dev/null; then
  tail -n 20 "$log" >&2
  exit 1
fi
