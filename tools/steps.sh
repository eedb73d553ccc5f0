# Sourced by run.sh, test.sh and tools/install_packages.sh: one line per step,
# so that a new user sees where a failure happened, and a last line that names
# the step when the script fails.
tarsel_step=""
step() {
  tarsel_step=$1
  echo "== $1"
}
trap 'status=$?; [ $status -ne 0 ] && [ -n "$tarsel_step" ] && echo "== Failed: $tarsel_step (exit code $status)" >&2' EXIT
