#!/usr/bin/env bash
# Runs scripts/install-deps.sh (its path is the first argument) with stand-ins
# for dpkg-query, apt-get and sudo first on PATH, in a folder of its own
# (GX_TEST_TMP, and one in /tmp for the runs as another user) that is also
# the TMPDIR where the script keeps its lock.
# The stand-in dpkg-query reports every package installed but those listed in
# the file `missing`; the stand-in apt-get writes its arguments to `apt.log`,
# makes every package installed on `install`, and, while the file `hold`
# exists, stays in `update` until the file `release` appears.
set -euo pipefail

script=$(readlink -f "$1")
system_path=$PATH
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Makes the folder $1 the cases' own: the stand-ins in bin/ and sudo's in
# sudo/, both first on PATH, and the TMPDIR where the script keeps its lock.
# Sets work, lock, TMPDIR and PATH.
use_folder() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work/bin" "$work/sudo" "$work/tmp"
  export TMPDIR=$work/tmp
  lock=$TMPDIR/gx-install-deps.lock
  cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
# dpkg-query -W -f='\${Package} \${Status}\\n' PACKAGE...
# A line of the file "missing" names a package dpkg does not know, or one
# it knows in another state ("libpng-dev deinstall ok config-files").
declare -A missing=()
while read -r name state; do
  [[ -z \$name ]] || missing[\$name]=\$state
done <"$work/missing"
status=0
for package in "\${@:3}"; do
  if [[ -z \${missing[\$package]+set} ]]; then
    echo "\$package install ok installed"
  elif [[ -n \${missing[\$package]} ]]; then
    echo "\$package \${missing[\$package]}"
  else
    echo "dpkg-query: no packages found matching \$package" >&2
    status=1
  fi
done
exit "\$status"
EOF
  cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/apt.log"
if [[ " \$* " == *" update "* && -e "$work/hold" ]]; then
  touch "$work/apt-started"
  for ((i = 0; i < 600; i++)); do [[ ! -e "$work/release" ]] || break; sleep 0.1; done
fi
[[ " \$* " != *" install "* ]] || : >"$work/missing"
EOF
  cat >"$work/sudo/sudo" <<'EOF'
#!/usr/bin/env bash
exec "$@"
EOF
  chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/sudo/sudo"
  export PATH=$work/bin:$work/sudo:$system_path
}
use_folder "${GX_TEST_TMP:-$(mktemp -d)}/install-deps"

# Clears what the last case left: no package missing, no apt-get run.
reset() {
  rm -f "$work/hold" "$work/release" "$work/apt-started" "$work/apt.log" "$lock"
  : >"$work/missing"
  : >"$work/apt.log"
}

# Waits up to 60 s for the command given to succeed; 1 if it never does.
wait_until() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# With nothing missing the script does nothing and ends with 0, whatever
# GX_APT_WAIT holds; with something missing a GX_APT_WAIT that is not a whole
# number of seconds stops it with 2 before it installs anything.
#   missing package | GX_APT_WAIT | status | what the output must hold
cases=(
  "|<unset>|0|"
  "|abc|0|"
  "|-5|0|"
  "||0|"
  "|1e3|0|"
  "libpng-dev|abc|2|GX_APT_WAIT must be a whole number of seconds (at most 9 digits), not 'abc'"
  "libpng-dev|2.5|2|GX_APT_WAIT must be a whole number of seconds (at most 9 digits), not '2.5'"
)
for case in "${cases[@]}"; do
  IFS='|' read -r package wait want_status want_output <<<"$case"
  reset
  [[ -z $package ]] || echo "$package" >"$work/missing"
  status=0
  if [[ $wait == "<unset>" ]]; then
    output=$(env -u GX_APT_WAIT "$script" 2>&1) || status=$?
  else
    output=$(GX_APT_WAIT=$wait "$script" 2>&1) || status=$?
  fi
  name="missing '$package', GX_APT_WAIT '$wait'"
  [[ $status == "$want_status" ]] || fail "$name: status $status, not $want_status; output: $output"
  [[ -n $want_output || -z $output ]] || fail "$name: said '$output'"
  [[ $output == *"$want_output"* ]] || fail "$name: said '$output', not '$want_output'"
  [[ ! -s $work/apt.log ]] || fail "$name: ran apt-get $(cat "$work/apt.log")"
done

said_waiting() { grep -qs 'waiting for another run' "$1"; }

# Two runs: the second waits for the first, names it while it installs, and
# then finds nothing left to install.
reset
echo libpng-dev >"$work/missing"
touch "$work/hold"
"$script" >"$work/first.out" 2>&1 &
first=$!
if ! wait_until test -e "$work/apt-started"; then
  fail "the first run did not reach apt-get within 60 s: $(cat "$work/first.out")"
fi
GX_APT_WAIT=120 "$script" >"$work/second.out" 2>&1 &
second=$!
wait_until said_waiting "$work/second.out" || fail "the second run did not wait within 60 s: $(cat "$work/second.out")"
touch "$work/release"
first_status=0 second_status=0
wait "$first" || first_status=$?
wait "$second" || second_status=$?
want="install-deps: waiting for another run of this script, process $first (bash)"
grep -qxF "$want" "$work/second.out" || fail "the second run did not say '$want': $(cat "$work/second.out")"
[[ $first_status == 0 && $second_status == 0 ]] ||
  fail "the runs ended with $first_status and $second_status: $(cat "$work/first.out" "$work/second.out")"
want_apt=$'update -qq\ninstall -y -qq --no-install-recommends libpng-dev'
[[ $(sed 's/^-o DPkg::Lock::Timeout=0 //' "$work/apt.log") == "$want_apt" ]] ||
  fail "apt-get ran '$(cat "$work/apt.log")', not update and one install"

# Packages a caller adds are installed with the others when missing.
reset
printf '%s\n' libpng-dev clang >"$work/missing"
status=0
output=$("$script" clang libclang-rt-dev 2>&1) || status=$?
want_added=$'update -qq\ninstall -y -qq --no-install-recommends libpng-dev clang'
[[ $status == 0 && $(sed 's/^-o DPkg::Lock::Timeout=0 //' "$work/apt.log") == "$want_added" ]] ||
  fail "with clang added: status $status, apt-get ran '$(cat "$work/apt.log")', not update and one install"

# A package dpkg knows but has not installed (removed, its configuration
# files kept) is installed like one it does not know.
reset
printf '%s\n' "libpng-dev deinstall ok config-files" >"$work/missing"
status=0
output=$("$script" 2>&1) || status=$?
[[ $status == 0 && $(sed 's/^-o DPkg::Lock::Timeout=0 //' "$work/apt.log") == "$want_apt" ]] ||
  fail "with libpng-dev removed: status $status, said '$output', apt-get ran '$(cat "$work/apt.log")'"

# A holder that is not a run of this script is named by its own command, here
# a shell that took the lock with the flock utility (which has exited since)
# and then became `sleep`; the run gives up after GX_APT_WAIT seconds.
reset
echo libpng-dev >"$work/missing"
(exec 9<>"$lock" && flock 9 && exec sleep 600) &
holder=$!
held() { ! flock -n "$lock" true; }
wait_until held || fail "the lock was not taken within 60 s"
status=0
output=$(GX_APT_WAIT=2 "$script" 2>&1) || status=$?
kill "$holder"
wait "$holder" 2>/dev/null || true
want="waiting for another run of this script, process $holder (sleep)"
[[ $status == 1 && $output == *"install-deps: $want"* && $output =~ "gave up after "[0-9]+" s $want" ]] ||
  fail "with the lock held by a shell become sleep: status $status, said '$output', not '$want'"
[[ ! -s $work/apt.log ]] || fail "apt-get ran while the lock was held: $(cat "$work/apt.log")"

# Of the processes that share the held lock, the one that started first is
# named, whatever their process numbers: here a shell that took the lock
# and then became `sleep`, and its child (started a second later, in another
# tick of the clock, then `tail`), given a lower process number than its
# parent's where the system lets the test choose the next one.
reset
echo libpng-dev >"$work/missing"
(
  exec 9<>"$lock" && flock 9
  sleep 1
  { echo $((BASHPID - 1000)) >/proc/sys/kernel/ns_last_pid; } 2>/dev/null || true
  exec -a gx-holder-child tail -f /dev/null &
  echo $! >"$work/child"
  exec sleep 600
) &
holder=$!
child_started() { [[ -s $work/child && $(cat "/proc/$(cat "$work/child")/comm" 2>/dev/null) == tail ]]; }
wait_until held || fail "the lock was not taken within 60 s"
wait_until child_started || fail "the holder's child did not start within 60 s"
wait_until test "$(cat "/proc/$holder/comm" 2>/dev/null)" = sleep || fail "the holder did not become sleep within 60 s"
child=$(cat "$work/child")
status=0
output=$(GX_APT_WAIT=2 "$script" 2>&1) || status=$?
kill "$holder" "$child"
wait "$holder" 2>/dev/null || true
want="waiting for another run of this script, process $holder (sleep)"
[[ $status == 1 && $output == *"install-deps: $want"* ]] ||
  fail "with the lock held by a shell become sleep (process $holder) and its child $child: status $status," \
    "said '$output', not '$want'"
((child < holder)) || echo "install-deps-test: the holder's child has the higher number ($child > $holder):" \
  "the order of process numbers was not checked"

# Of two holders started in the same tick of the clock, the one with the
# lower process number is named: here two children of a shell that took the
# lock, forked one right after the other (the shell then closes its own
# descriptor and waits for them). A pair that was forked across two ticks
# is ended and another forked, until one pair shares its tick. The shell
# forks them at a real-time priority where the system lets it, so that no
# busy process of the normal kind comes between the two forks.
start_tick() { sed 's/.*) //' "/proc/$1/stat" | cut -d ' ' -f 20; }
realtime=0
chrt -f 1 true 2>/dev/null && realtime=1
reset
echo libpng-dev >"$work/missing"
pair=()
for ((attempt = 0; attempt < 100; attempt++)); do
  rm -f "$work/pair"
  (
    exec 9<>"$lock" && flock 9
    ((!realtime)) || chrt -f -p 1 "$BASHPID" || true
    sleep 600 &
    first=$!
    sleep 600 &
    exec 9<&-
    echo "$first $!" >"$work/pair"
    wait
  ) >/dev/null 2>&1 &
  holders=$!
  both_sleep() { [[ $(cat "/proc/${pair[0]}/comm" "/proc/${pair[1]}/comm" 2>/dev/null) == $'sleep\nsleep' ]]; }
  if ! { wait_until test -s "$work/pair" && read -r -a pair <"$work/pair" && wait_until both_sleep; }; then
    fail "the lock's two holders did not start within 60 s"
    kill "$holders" "${pair[@]}" 2>/dev/null || true
    pair=()
    break
  fi
  [[ $(start_tick "${pair[0]}") != "$(start_tick "${pair[1]}")" ]] || break
  kill "${pair[@]}"
  wait "$holders" || true
  pair=()
done
if ((${#pair[@]} != 2)); then
  if ((attempt == 100 && realtime)); then
    fail "no two holders of the lock were started in one tick of the clock in 100 tries"
  elif ((attempt == 100)); then
    echo "install-deps-test: no two holders of the lock were started in one tick of the clock in 100 tries, at the" \
      "normal priority (a real-time one is not allowed here): the order of two such holders was not checked"
  fi
else
  status=0
  output=$(GX_APT_WAIT=2 "$script" 2>&1) || status=$?
  kill "${pair[@]}"
  wait "$holders" || true
  low=$((pair[0] < pair[1] ? pair[0] : pair[1]))
  want="waiting for another run of this script, process $low (sleep)"
  [[ $status == 1 && $output == *"install-deps: $want"* ]] ||
    fail "with the lock held by processes ${pair[*]}, started in one tick: status $status, said '$output'," \
      "not '$want'"
fi

# The runs as another user: nobody (65534), who may not reach this test's
# folder (a checkout in root's home, mode 700, is closed to every other
# user). They run a copy of the script, with the stand-ins and the lock's
# folder, in a folder of /tmp open to all, removed at the end.
if [[ $(id -u) != 0 ]] || ! command -v setpriv >/dev/null; then
  echo "install-deps-test: another user's lock file and a user without root not tried: the test needs root and" \
    "setpriv to run as another user"
else
  open=$(mktemp -d /tmp/gx-install-deps-test.XXXXXX)
  trap 'rm -rf "$open"' EXIT
  chmod 755 "$open"
  cp "$script" "$open/install-deps.sh"
  script=$open/install-deps.sh
  use_folder "$open/work"

  # A lock file that another user made (root's, readable by all, in a
  # folder open to all with the sticky bit) does not stop a run by this
  # user; one that this user cannot read stops it with a message that says
  # what to do.
  for mode in 644 600; do
    reset
    echo libpng-dev >"$work/missing"
    chmod 666 "$work/missing" "$work/apt.log"
    chmod 1777 "$TMPDIR"
    : >"$lock"
    chmod "$mode" "$lock"
    status=0
    output=$(setpriv --reuid=65534 --regid=65534 --clear-groups env GX_APT_WAIT=2 "$script" 2>&1) || status=$?
    if [[ $mode == 644 ]]; then
      [[ $status == 0 && $(sed 's/^-o DPkg::Lock::Timeout=0 //' "$work/apt.log") == "$want_apt" ]] ||
        fail "another user with root's lock file (mode $mode): status $status, said '$output'," \
          "ran apt-get '$(cat "$work/apt.log")'"
    else
      want="install-deps: cannot open the lock file $lock (owned by root, mode 600) to wait for other runs of this"
      [[ $status == 1 && $output == "$want"*"set TMPDIR to a folder of your own" && ! -s $work/apt.log ]] ||
        fail "another user with an unreadable lock file: status $status, said '$output', not '$want...'"
    fi
  done

  # A user who is not root, where there is no sudo (a PATH of the system's
  # commands without it), is told which packages need root and how to get
  # it, before the script waits for the lock or tries anything.
  reset
  printf '%s\n' libpng-dev libjpeg-dev >"$work/missing"
  chmod 666 "$work/apt.log"
  mkdir "$work/system"
  IFS=: read -r -a folders <<<"$system_path"
  for folder in "${folders[@]}"; do
    # The first folder of PATH that has a command gives it.
    [[ ! -d $folder ]] || find "$folder" -maxdepth 1 ! -type d ! -name sudo -exec ln -s -t "$work/system" {} + \
      2>/dev/null || true
  done
  status=0
  output=$(setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$work/bin:$work/system" GX_APT_WAIT=2 \
    "$script" 2>&1) || status=$?
  want="install-deps: the packages libpng-dev libjpeg-dev are missing, and installing them needs root: run this"
  want+=" script as root, or install sudo"
  [[ $status == 1 && $output == "$want" && ! -s $work/apt.log && ! -e $lock ]] ||
    fail "a user without root and without sudo: status $status, said '$output', not '$want';" \
      "apt-get ran '$(cat "$work/apt.log")'; $( [[ -e $lock ]] && echo "the lock file was made" )"
  # The same for packages a caller adds (scripts/fuzz.sh: clang).
  echo clang >"$work/missing"
  status=0
  output=$(setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$work/bin:$work/system" GX_APT_WAIT=2 \
    "$script" clang libclang-rt-dev 2>&1) || status=$?
  want="install-deps: the packages clang are missing, and installing them needs root: run this script as root,"
  want+=" or install sudo"
  [[ $status == 1 && $output == "$want" && ! -s $work/apt.log ]] ||
    fail "a user without root and without sudo, clang added: status $status, said '$output', not '$want'"
fi

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "install-deps: every case passed"
