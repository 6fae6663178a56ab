#!/usr/bin/env bash
# `make slurm-test`: a single-node Slurm cluster on localhost, started and
# stopped here, runs the vignette's batchtools and future recipes
# (tools/slurm/slurm-test.R). Installs what it needs from Debian (as root,
# without Recommends), writes every config, key, socket, state and log to a
# temporary folder, and stops every daemon it started by pid. The last line
# is "N passed, N failed"; the exit status is non-zero on any failure.
#
# KEEP_SLURM_DIR=1 keeps the temporary folder for a look at the logs.
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

PACKAGES="slurmctld slurmd slurm-client munge r-cran-batchtools r-cran-future
  r-cran-future.apply r-cran-future.batchtools"
# The daemons, the R session and so every job and job step of this run
# carry this mark in their environment; this shell does not.
mark="vorn-slurm-test-$$"

passed=0
failed=0
pass() { echo "ok   $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

work=""
pids=()
names=()

# Waits up to $1 seconds (in steps of 0.2 s) for a command to succeed.
wait_until() {
  local tries=$(($1 * 5))
  shift
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  "$@" >/dev/null 2>&1
}

# Stops a pid with TERM, then KILL after ten seconds; true when it is gone.
stop_pid() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  wait_until 10 bash -c "! kill -0 $pid" && return 0
  kill -KILL "$pid" 2>/dev/null
  wait_until 5 bash -c "! kill -0 $pid"
}

# Processes that carry this run's mark: job scripts, R jobs, slurmstepd.
marked_pids() {
  local p
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$p" = $$ ] && continue
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null |
      grep -qx "VORN_SLURM_RUN=$mark" && echo "$p"
  done
}

finish() {
  local status=$? i left
  trap - EXIT INT TERM
  if [ -n "$work" ] && [ -f "$work/slurm.conf" ] && ((${#pids[@]})); then
    SLURM_CONF="$work/slurm.conf" timeout 10 scancel --user="$(id -un)" >/dev/null 2>&1
    SLURM_CONF="$work/slurm.conf" wait_until 20 bash -c '[ -z "$(squeue -h 2>/dev/null)" ]'
  fi
  # Daemons in the reverse order of their start: slurmd, slurmctld, munged.
  local stopped=1
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop_pid "${pids[$i]}" || { echo "could not stop ${names[$i]} (pid ${pids[$i]})"; stopped=0; }
  done
  left=$(marked_pids)
  for i in $left; do
    echo "stopping leftover pid $i: $(tr '\0' ' ' <"/proc/$i/cmdline" 2>/dev/null)"
    stop_pid "$i" || stopped=0
  done
  if ((${#pids[@]})); then
    if ((stopped)) && [ -z "$(marked_pids)" ]; then
      pass "every daemon this run started is stopped, and nothing of it is left running"
    else
      fail "every daemon this run started is stopped, and nothing of it is left running"
    fi
  fi
  if [ -n "$work" ] && [ -f "$work/counts" ]; then
    read -r p f <"$work/counts"
    passed=$((passed + p))
    failed=$((failed + f))
  elif ((${#pids[@]} == 3)); then
    fail "the R recipe test ran to its end"
  fi
  if ((failed)) && [ -n "$work" ]; then
    for log in "$work"/slurmctld.log "$work"/slurmd.log "$work"/munged.log; do
      [ -f "$log" ] && { echo "--- tail of $log"; tail -n 15 "$log"; }
    done
    for log in "$work"/registry/logs/*; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 15 "$log"; }
    done
  fi
  if [ -n "$work" ]; then
    if [ -n "${KEEP_SLURM_DIR:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
  fi
  ((passed + failed > 0)) || failed=1
  echo "$passed passed, $failed failed"
  ((failed == 0 && status == 0)) && exit 0
  exit 1
}
trap finish EXIT
trap 'exit 130' INT TERM

# --- install, without Recommends; another apt may hold the lock for a while.
missing=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
  # No service may start from a package's install script: this test starts
  # its own daemons and leaves nothing running.
  policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null && $SUDO chmod 755 "$policy"
  fi
  ok=0
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install \
      -y -qq --no-install-recommends $missing; } >"/tmp/$mark-apt.log" 2>&1; then
      ok=1
      break
    fi
    grep -q "lock" "/tmp/$mark-apt.log" || break
    echo "apt is busy (attempt $attempt); retrying in 20 s"
    sleep 20
  done
  [ -n "$policy" ] && $SUDO rm -f "$policy"
  if ((!ok)); then
    tail -n 20 "/tmp/$mark-apt.log"
    rm -f "/tmp/$mark-apt.log"
    fail "install$missing"
    exit 1
  fi
  rm -f "/tmp/$mark-apt.log"
fi

if ! Rscript -e 'library(vorn)' >/dev/null 2>&1; then
  fail "vorn is installed (run make install first)"
  exit 1
fi

# --- the cluster's folder: munged wants its socket's folder readable by all.
work=$(mktemp -d /tmp/vorn-slurm.XXXXXX)
chmod 755 "$work"
mkdir -p "$work/state" "$work/spool"

# Ports that nothing else listens on, so that a cluster already on this
# machine is neither reached nor disturbed.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
pick_port() {
  local p=$1
  while ! port_free "$p" || [ "$p" = "${2:-}" ]; do p=$((p + 1)); done
  echo "$p"
}
ctld_port=$(pick_port 6817)
slurmd_port=$(pick_port $((ctld_port + 1)) "$ctld_port")

host=$(hostname -s)
# Two slots at least: one task is held running while others go on.
cpus=$(nproc)
((cpus >= 2)) || cpus=2
# Memory as the node has it, so that jobs may ask for some (not enforced:
# no cgroups).
mem=$(($(awk '/^MemTotal:/ { print $2 }' /proc/meminfo) / 1024))
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
# One node on localhost. No cgroups: processes are tracked through /proc,
# which works in containers too; no accounting database.
ClusterName=vorntest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF

# Starts a daemon that forks itself and writes a pid file; keeps its pid.
start_daemon() {
  local name=$1 pidfile=$2
  shift 2
  if ! VORN_SLURM_RUN=$mark "$@" >"$work/$name.start" 2>&1; then
    cat "$work/$name.start"
    fail "$name starts"
    return 1
  fi
  if ! wait_until 15 test -s "$pidfile"; then
    fail "$name writes its pid file"
    return 1
  fi
  pids+=("$(cat "$pidfile")")
  names+=("$name")
}

dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
start_daemon munged "$work/munged.pid" munged --key-file="$work/munge.key" \
  --socket="$work/munge.socket" --pid-file="$work/munged.pid" \
  --log-file="$work/munged.log" --seed-file="$work/munged.seed" || exit 1
start_daemon slurmctld "$work/slurmctld.pid" slurmctld -f "$SLURM_CONF" -i || exit 1
wait_until 20 scontrol ping || { fail "slurmctld answers"; exit 1; }
start_daemon slurmd "$work/slurmd.pid" slurmd -f "$SLURM_CONF" -N "$host" || exit 1
node_idle() { [ "$(sinfo -h -n "$host" -o %T 2>/dev/null)" = idle ]; }
if wait_until 30 node_idle; then
  pass "single-node Slurm up: munged, slurmctld, slurmd (ports $ctld_port, $slurmd_port)"
else
  sinfo
  fail "single-node Slurm up: node $host idle"
  exit 1
fi

# batchtools asks squeue for --user=$USER; CI shells may not set it.
export USER="${USER:-$(id -un)}"
cd "$work"
VORN_SLURM_RUN=$mark timeout 270 Rscript "$repo/tools/slurm/slurm-test.R" "$work" "$repo/tools/slurm/batchtools.tmpl"
status=$?
((status == 0)) || echo "slurm-test.R ended with status $status"
exit 0
