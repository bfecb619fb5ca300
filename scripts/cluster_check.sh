#!/usr/bin/env bash
# make cluster-check: the README's Slurm array job on a real, single-node Slurm.
#
#   cluster_check.sh TOOL IMAGES DIR REGION README
#
# Starts munged, slurmctld and slurmd on this machine from a configuration and a munge key
# made for this run in DIR/run (nothing of the system's Slurm or munge set-up is read or
# changed), submits the README's array job with `sbatch --array=0-3` on REGION, waits for
# it, and compares its folder, file by file, with a single run's. Every daemon it started is
# stopped at the end, whether the check passed or not. Run as root (or through sudo): slurmd
# runs the job's tasks as the submitting user, and only root may do that.
set -euo pipefail

tool=$(realpath "$1")
images=$(realpath "$2")
dir=$(realpath -m "$3")
region=$4
readme=$(realpath "$5")
shards=4
timeout_s=${CLUSTER_TIMEOUT:-900}

say() { echo "cluster-check: $*"; }
fail() {
  echo "cluster-check: FAILED: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "slurmd must run as root to start the tasks: run it as root"
for program in munged mungekey munge unmunge slurmctld slurmd sbatch squeue sinfo scontrol scancel; do
  command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh cluster)"
done

run=$dir/run
# Daemons of an earlier run that was killed outright still hold its files: stop them first,
# known by the pid files that run wrote and by its folder on their command lines.
for pidfile in "$run"/munge/munged.pid "$run"/slurm/slurmctld.pid "$run"/slurm/slurmd.pid; do
  [[ -f "$pidfile" ]] || continue
  pid=$(cat "$pidfile" 2>/dev/null || true)
  if [[ "$pid" =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -F "$run/"; then
    say "stopping $(basename "$pidfile" .pid) (pid $pid) left by an earlier run"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  fi
done
rm -rf "$run"
mkdir -p "$run"/slurm/state "$run"/slurm/spool "$run"/logs "$run"/out
# munged wants its socket's folder open to every user and its key's folder to no one else.
mkdir -m 0755 "$run"/munge
mkdir -m 0700 "$run"/munge/key
chmod 0755 "$run" "$dir"

# --- The daemons, and their stop ----------------------------------------------------------
pids=()   # every daemon started, stopped in reverse order
names=()
job=""
stop_all() {
  local status=$?
  # Nothing may cut the stop short: not a failing command, not a reader that went away.
  set +e
  trap - EXIT INT TERM HUP
  trap '' PIPE
  if [[ -n "$job" ]] && squeue -h -j "$job" 2>/dev/null | grep -q .; then
    say "cancelling job $job"
    scancel "$job" 2>/dev/null || true
    for _ in $(seq 50); do
      squeue -h -j "$job" 2>/dev/null | grep -q . || break
      sleep 0.2
    done
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    local pid=${pids[i]}
    kill -0 "$pid" 2>/dev/null || continue
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
      say "${names[i]} (pid $pid) did not stop in 10 s: killed"
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    say "stopped ${names[i]} (pid $pid)"
  done
  rm -f "$run/munge/key/munge.key"
  if [[ $status -ne 0 ]]; then
    echo "cluster-check: the daemons' logs are in $run/logs" >&2
  fi
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 141' PIPE

# start NAME LOG COMMAND...: a daemon in the foreground of a background job, so that its pid
# is known and it is stopped by that pid alone.
start() {
  local name=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  pids+=($!)
  names+=("$name")
  say "started $name (pid $!)"
}

# Two free TCP ports on the loopback, so that a Slurm already on this machine is not disturbed.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_ports=()
for port in $(seq 16817 16999); do
  port_in_use "$port" || free_ports+=("$port")
  [[ ${#free_ports[@]} -eq 2 ]] && break
done
[[ ${#free_ports[@]} -eq 2 ]] || fail "no two free ports between 16817 and 16999"

# The munge key of this run: made now, readable by its owner alone, removed at the end.
key=$run/munge/key/munge.key
mungekey --create --keyfile="$key"
chmod 0400 "$key"
socket=$run/munge/munge.socket
start munged "$run/logs/munged.log" munged --foreground --socket="$socket" --key-file="$key" \
  --pid-file="$run/munge/munged.pid" --seed-file="$run/munge/munged.seed" \
  --log-file="$run/logs/munged.log"
for _ in $(seq 50); do
  [[ -S "$socket" ]] && break
  sleep 0.2
done
munge -n --socket="$socket" | unmunge --socket="$socket" >/dev/null ||
  fail "munged does not answer on $socket (see $run/logs/munged.log)"

node=$(hostname -s)
cpus=$(nproc)
conf=$run/slurm/slurm.conf
# Root's daemons without cgroups: processes are tracked through /proc, tasks are not bound.
cat >"$conf" <<EOF
# Made by scripts/cluster_check.sh for one run of make cluster-check.
ClusterName=nesoria-check
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=${free_ports[0]}
SlurmdPort=${free_ports[1]}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$run/slurm/state
SlurmdSpoolDir=$run/slurm/spool
SlurmctldPidFile=$run/slurm/slurmctld.pid
SlurmdPidFile=$run/slurm/slurmd.pid
SlurmctldLogFile=$run/logs/slurmctld.log
SlurmdLogFile=$run/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$conf
start slurmctld "$run/logs/slurmctld.out" slurmctld -D -f "$conf"
start slurmd "$run/logs/slurmd.out" slurmd -D -f "$conf" -N "$node"
ready=""
for _ in $(seq 150); do
  for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "a daemon ended at start (see $run/logs)"
  done
  state=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
  if [[ "$state" == idle ]]; then
    ready=1
    break
  fi
  sleep 0.2
done
[[ -n "$ready" ]] || fail "node $node is not idle after 30 s (state '${state:-none}', see $run/logs)"
say "Slurm $(sinfo -V | cut -d' ' -f2) on $node: $cpus CPUs, partition check"

# --- The README's array job ---------------------------------------------------------------
# The job script is the README's own example, with this run's region, folders and shard count;
# the single run is the same lines without --shard.
block=$(awk '/^#SBATCH --array=/ { on = 1 } on && /^```/ { exit } on { print }' "$readme")
[[ -n "$block" ]] || fail "no array job (a block starting '#SBATCH --array=') in $readme"
# job_script OUT: the README's block for this run, writing into OUT.
job_script() {
  echo '#!/bin/bash'
  sed -E -e "s#--region [^ ]+#--region $region#" -e "s#/shared/world#$1#g" \
    -e "s#/shared/images#$images#g" -e "s#(--shard \"[^/\"]*)/[0-9]+\"#\\1/$shards\"#" <<<"$block"
}
per_task=$((cpus / shards > 0 ? cpus / shards : 1))
array_job=$run/array_job.sh
job_script "$run/out/array" >"$array_job"
single_job=$run/single_run.sh
job_script "$run/out/single" | sed -E 's#--shard "[^"]*"##' >"$single_job"
chmod +x "$array_job" "$single_job"
grep -q -- "--region $region" "$array_job" && grep -q -- "--shard \"\$SLURM_ARRAY_TASK_ID/$shards\"" "$array_job" &&
  ! grep -q -- --shard "$single_job" ||
  fail "could not set the region and the shard count in the README's array job: $array_job"
say "job script $array_job:"
sed 's/^/    /' "$array_job"

# The array job's tasks find nesoria_tile on their PATH, as on a cluster's shared install.
export PATH="$(dirname "$tool"):$PATH"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds() { printf '%d.%01d' $(($1 / 1000)) $(($1 % 1000 / 100)); }

say "single run: the same lines without --shard, --jobs $cpus"
start_ms=$(now_ms)
SLURM_CPUS_PER_TASK=$cpus "$single_job" >"$run/logs/single.out" 2>&1 ||
  fail "the single run failed (see $run/logs/single.out)"
single_ms=$(($(now_ms) - start_ms))

start_ms=$(now_ms)
sbatch --parsable --array=0-$((shards - 1)) --cpus-per-task="$per_task" --job-name=nesoria-check \
  --output="$run/logs/task_%A_%a.out" --chdir="$run" "$array_job" >"$run/logs/sbatch.out" 2>&1 ||
  fail "sbatch refused the job: $(cat "$run/logs/sbatch.out")"
job=$(cut -d';' -f1 "$run/logs/sbatch.out")
say "submitted array job $job: tasks 0-$((shards - 1)), $per_task CPUs each"
while squeue -h -j "$job" 2>/dev/null | grep -q .; do
  (($(now_ms) - start_ms < timeout_s * 1000)) ||
    fail "array job $job still runs after $timeout_s s (CLUSTER_TIMEOUT)"
  sleep 0.5
done
array_ms=$(($(now_ms) - start_ms))
# Without accounting, the controller still holds each finished task for a few minutes.
states=$(scontrol -o show job "$job" 2>/dev/null | grep -o -E 'JobId=[0-9]+ ArrayJobId=[0-9]+ ArrayTaskId=[0-9]+|JobState=[A-Z_]+|ExitCode=[0-9:]+' | paste -sd' ' -)
echo "$states" | sed -E 's/ (JobId=)/\n\1/g' | sed 's/^/    /'
done_tasks=$(grep -o 'JobState=COMPLETED ExitCode=0:0' <<<"$states" | wc -l)
[[ $done_tasks -eq $shards ]] ||
  fail "array job $job: $done_tasks of $shards tasks completed (see $run/logs/task_${job}_*.out)"
job_done=$job
job=""

# --- The comparison -----------------------------------------------------------------------
list() { (cd "$1" && find . -type f | sed 's#^\./##' | LC_ALL=C sort); }
list "$run/out/single" >"$run/single.files"
list "$run/out/array" >"$run/array.files"
if ! diff -u "$run/single.files" "$run/array.files" >"$run/files.diff"; then
  cat "$run/files.diff" >&2
  fail "the array job's folder does not hold the single run's files (- single, + array)"
fi
count=$(wc -l <"$run/single.files")
[[ $count -gt 0 ]] || fail "the single run wrote no file"
differ=()
while read -r f; do
  if cmp -s "$run/out/single/$f" "$run/out/array/$f"; then
    echo "  same  $f"
  else
    echo "  DIFF  $f"
    differ+=("$f")
  fi
done <"$run/single.files"
[[ ${#differ[@]} -eq 0 ]] || fail "${#differ[@]} of $count files differ: ${differ[*]}"

say "array job $job_done: $count files, each the same as the single run's (cmp)"
say "time: array job $(seconds "$array_ms") s (from sbatch to its last task's end; $shards tasks of" \
  "$per_task CPUs), single run $(seconds "$single_ms") s ($cpus threads)"
say "passed"
