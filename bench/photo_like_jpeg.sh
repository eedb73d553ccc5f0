# Sourced by the benchmark scripts. make_photo_like_jpeg PATH WIDTH HEIGHT
# writes a photo-like JPEG with vips: three channels of smoothed noise, so
# that the file has the detail of a real photo rather than flat areas.
make_photo_like_jpeg() {
  local path=$1 width=$2 height=$3 scratch
  scratch=$(mktemp -d)
  for band in 1 2 3; do
    vips gaussnoise "$scratch/band$band.v" "$width" "$height" --mean 128 --sigma 40 --seed "$band"
  done
  vips bandjoin "$scratch/band1.v $scratch/band2.v $scratch/band3.v" "$scratch/noise.v"
  vips gaussblur "$scratch/noise.v" "$scratch/smooth.v" 1.2
  vips cast "$scratch/smooth.v" "$scratch/picture.v" uchar
  vips copy "$scratch/picture.v" "$path[Q=92]" --interpretation srgb
  rm -rf "$scratch"
}
