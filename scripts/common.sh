# Sourced by the project's build-and-run scripts (test.sh, run.sh,
# scripts/fuzz.sh, scripts/road-pictures.sh): what they share.

# GX_JOBS, the parallel jobs of the build: a whole number of at least 1, or
# every core when unset or empty. Refused at once, before anything is
# installed or built; sets `jobs`.
read_jobs() {
  jobs=${GX_JOBS:-}
  if [[ -z $jobs ]]; then
    jobs=$(nproc)
  elif [[ ! $jobs =~ ^[0-9]{1,4}$ ]] || ((10#$jobs < 1)); then
    echo "GX_JOBS must be a whole number of parallel jobs from 1 to 9999, not '$jobs'" >&2
    exit 2
  else
    jobs=$((10#$jobs))
  fi
}

# Configures the build folder $1 with the remaining arguments, unless an
# earlier configure of it was completed. A configure that was cut or failed
# leaves a cache but no build.ninja: what it left is cleared and the
# configure made again from the start.
configure() {
  local build=$1
  shift
  [[ -f $build/build.ninja ]] && return 0
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  cmake -S . -B "$build" -G Ninja "$@"
}

# GX_TEST_TIME_SCALE, which multiplies every test's time limit: any number
# above 0 and at most 1000000 written in decimal, with or without a fraction
# or an exponent (2, 1.5, .5, 0.009, 1e3), of at most 12 significant digits;
# 1 when unset. tests/time-limits/scale.cmake reads it the same way for
# ctest. Refused at once otherwise; sets `time_scale` to what was given.
read_time_scale() {
  time_scale=${GX_TEST_TIME_SCALE:-1}
  local digits exponent
  if [[ $time_scale =~ ^([0-9]*)(\.([0-9]*))?([eE]([+-]?)([0-9]{1,4}))?$ ]] &&
    [[ -n ${BASH_REMATCH[1]}${BASH_REMATCH[3]} ]]; then
    digits=${BASH_REMATCH[1]}${BASH_REMATCH[3]}
    exponent=$((10#${BASH_REMATCH[6]:-0}))
    [[ ${BASH_REMATCH[5]} != - ]] || exponent=$((-exponent))
    exponent=$((exponent - ${#BASH_REMATCH[3]}))
    while [[ $digits == 0* ]]; do digits=${digits#0}; done
    while [[ $digits == *0 ]]; do digits=${digits%0} exponent=$((exponent + 1)); done
    if [[ -n $digits ]] && ((${#digits} <= 12)) && scale_at_most_a_million "$digits" "$exponent"; then
      time_scale_digits=$digits time_scale_exponent=$exponent
      return 0
    fi
  fi
  echo "GX_TEST_TIME_SCALE must be a number above 0 and at most 1000000, of at most 12 significant digits" \
    "(such as 2, 1.5, .5 or 1e3), not '$time_scale'" >&2
  exit 2
}

# Whether $1 × 10^$2 is at most 10^6 ($1 has at most 12 digits).
scale_at_most_a_million() {
  local digits=$1 exponent=$2
  if ((exponent >= 0)); then
    ((${#digits} + exponent <= 7 && digits * 10 ** exponent <= 1000000))
  else
    ((6 - exponent > 18 || digits <= 10 ** (6 - exponent)))
  fi
}

# The limit of $1 seconds scaled by GX_TEST_TIME_SCALE (read_time_scale),
# rounded up to a whole second.
scaled_limit() {
  local seconds=$1 power
  if ((time_scale_exponent >= 0)); then
    echo $((seconds * time_scale_digits * 10 ** time_scale_exponent))
  elif ((-time_scale_exponent >= 17)); then
    echo 1
  else
    power=$((10 ** -time_scale_exponent))
    echo $(((seconds * time_scale_digits + power - 1) / power))
  fi
}
