#!/bin/sh
# Runs the README's two recipes for a study beyond one machine for real, on
# this machine alone, and checks that each joined study equals a one-machine
# run byte for byte:
#   - the README's Slurm batch script and join, taken from the README as
#     written (tests/cluster/readme_scripts.sh), on a single-node Slurm
#     (slurmctld and slurmd on localhost, a munge key of its own, ports of
#     its own): one task is pre-empted with `scontrol requeue` while it
#     runs and goes on from its kept runs; then two parts are removed and
#     submitted again as a subset, `sbatch --array=3,7`;
#   - the README's GNU parallel command as written, over ssh to three
#     "hosts", node1 to node3, that are all this machine's own sshd on
#     127.0.0.1, on a port of its own.
# Every daemon it starts is stopped at the end. Needs root and the Debian
# packages slurm-wlm, munge, parallel, rsync and openssh-server
# (`apt-get install slurm-wlm munge parallel rsync openssh-server`); it sets
# up and configures the daemons itself, in a folder of its own, and touches
# no system configuration. Not part of the test suite.
#
# Usage: tests/cluster/run_recipes.sh [build/cli/kestrova-run [ANGLES]]
# ANGLES, the number of angles of the README's sweep (360, its 3600 runs,
# when not given), makes the study smaller: all of it took about 7 minutes
# here at 360 and 1 to 2 minutes at 48 (480 runs), on a busy machine. KESTROVA_STUDY sets another sweep, put in place of the
# README's sweep options. The join's `total` becomes the study's run count;
# on a node with fewer than 5 CPUs the script's --cpus-per-task=5 becomes
# the node's count. Nothing else of the README's recipes is changed.
# KESTROVA_RECIPES=parallel runs only the second recipe.
set -eu
program=$(realpath "${1:-build/cli/kestrova-run}")
here=$(dirname "$(realpath "$0")")
readme=$here/../../README.md
readme_study="--sweep angle=0:6.2832:360 --sweep eccentricity=0.001:0.01:10"
angles=${2:-360}
study=${KESTROVA_STUDY:-"--sweep angle=0:6.2832:$angles --sweep eccentricity=0.001:0.01:10"}
work=$(mktemp -d /tmp/kestrova-cluster.XXXXXX)
bin=$work/bin
mkdir -p "$bin"
ln -s "$program" "$bin/kestrova-run"
export PATH="$bin:$PATH"
pids=""
stop_daemons() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    done
    rm -rf "$work"
}
trap stop_daemons EXIT INT TERM
seconds() { date +%s.%N; }
took() { echo "$1 $2" | awk '{ printf "%.1f", $2 - $1 }'; }

echo "=== one machine"
start=$(seconds)
# shellcheck disable=SC2086
kestrova-run $study --summary --output "$work/whole.csv"
echo "one machine: $(took "$start" "$(seconds)") s"

total=$(($(wc -l < "$work/whole.csv") - 1))
# The README's join, with its check that every run is there, once and in
# order, as written there but for the study's run count; it fails this
# script when the check fails.
"$here/readme_scripts.sh" "$readme" join | sed "1s/total=[0-9]*/total=$total/" > "$work/join.sh"
grep -qF -- "$readme_study" "$readme"
join_parts() {
    sh "$work/join.sh" 2> "$work/join.err"
    if [ -s "$work/join.err" ]; then cat "$work/join.err" >&2; return 1; fi
}

if [ "${KESTROVA_RECIPES:-slurm parallel}" != parallel ]; then
echo "=== Slurm job array"
slurm=$work/slurm
mkdir -p "$slurm/state" "$slurm/spool" "$slurm/run" "$slurm/out"
dd if=/dev/urandom of="$slurm/munge.key" bs=1024 count=1 2>/dev/null
chown munge:munge "$slurm/munge.key" "$slurm/run"
chmod 0400 "$slurm/munge.key"
chmod 0711 "$work" "$slurm"
runuser -u munge -- /usr/sbin/munged --key-file="$slurm/munge.key" --socket="$slurm/run/munge.sock" \
    --pid-file="$slurm/run/munged.pid" --log-file="$slurm/munged.log" --seed-file="$slurm/run/munge.seed" \
    --foreground 2>>"$slurm/munged.log" &
pids="$pids $!"
host=$(hostname)
cpus=$(nproc)
cat > "$slurm/slurm.conf" <<CONF
ClusterName=kestrova
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$slurm/run/munge.sock
CredType=cred/munge
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/run/slurmctld.pid
SlurmdPidFile=$slurm/run/slurmd.pid
SlurmctldLogFile=$slurm/slurmctld.log
SlurmdLogFile=$slurm/slurmd.log
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$slurm/slurm.conf"
for k in $(seq 50); do [ -S "$slurm/run/munge.sock" ] && break; sleep 0.1; done
/usr/sbin/slurmctld -D -i 2>>"$slurm/slurmctld.log" &
pids="$pids $!"
/usr/sbin/slurmd -D 2>>"$slurm/slurmd.log" &
pids="$pids $!"
for k in $(seq 100); do sinfo -h -o %T 2>/dev/null | grep -q idle && break; sleep 0.2; done
sinfo
# The README's batch script, with the study of this run.
per_task=5
[ "$cpus" -ge "$per_task" ] || per_task=$cpus
"$here/readme_scripts.sh" "$readme" slurm |
    sed -e "s/$readme_study/$study/" -e "s/--cpus-per-task=5\$/--cpus-per-task=$per_task/" > "$slurm/study.sh"
cat "$slurm/study.sh"
grep -qF -- "$study" "$slurm/study.sh"
parts=$(sed -n 's/^parts=//p' "$slurm/study.sh")
wait_for_job() {
    while squeue -h -j "$1" 2>/dev/null | grep -q .; do sleep 1; done
}
start=$(seconds)
cd "$slurm/out"
job=$(sbatch --parsable --export=ALL "$slurm/study.sh")
# Pre-empted while it runs: the task is queued again and goes on from its kept runs.
for k in $(seq 600); do [ -s part002.csv.resume ] && break; sleep 0.2; done
[ -s part002.csv.resume ] || { echo "task 2 kept no runs" >&2; exit 1; }
scontrol requeue "${job}_2"
echo "task ${job}_2 requeued"
# Its kept runs outlive the pre-emption: SIGTERM ends it with them kept.
for k in $(seq 300); do squeue -h -j "${job}_2" -o %T | grep -q PENDING && break; sleep 0.2; done
[ -s part002.csv.resume ] || { echo "task 2 lost its kept runs when pre-empted" >&2; exit 1; }
# Slurm holds a requeued task back for a couple of minutes (its begin time
# is set ahead); start it now so that the wall time is the recipe's own.
scontrol update JobId="${job}_2" StartTime=now
wait_for_job "$job"
slurm_time=$(took "$start" "$(seconds)")
grep -h "" slurm-*_2.out || true
join_parts
cmp study.csv "$work/whole.csv"
echo "Slurm: $slurm_time s with a task pre-empted; the joined study equals the one-machine run"
# Two tasks done again, submitted as a subset of their own.
rm part003.csv part007.csv
sbatch --wait --array=3,7 --export=ALL "$slurm/study.sh" > /dev/null
join_parts
cmp study.csv "$work/whole.csv"
echo "Slurm: parts 3 and 7 of $parts, submitted again as --array=3,7, join to the one-machine run"
cd "$work"

fi

echo "=== GNU parallel over ssh"
ssh=$work/ssh
mkdir -p "$ssh" /run/sshd
ssh-keygen -q -t ed25519 -N "" -f "$ssh/host_key"
ssh-keygen -q -t ed25519 -N "" -f "$ssh/user_key"
cp "$ssh/user_key.pub" "$ssh/authorized_keys"
port=16822
/usr/sbin/sshd -D -p "$port" -o ListenAddress=127.0.0.1 -h "$ssh/host_key" -o PidFile="$ssh/sshd.pid" \
    -o AuthorizedKeysFile="$ssh/authorized_keys" -o PermitRootLogin=prohibit-password -o StrictModes=no \
    -o PasswordAuthentication=no -o UsePAM=no -o SetEnv="PATH=$bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin" -E "$ssh/sshd.log" &
pids="$pids $!"
# Three "hosts", node1 to node3, all this machine's sshd, which puts this
# kestrova-run on their PATH; the ssh first on PATH reads their names from
# a config of its own (ssh reads ~/.ssh from the password database, not $HOME).
cat > "$ssh/config" <<CONF
Host node1 node2 node3
    HostName 127.0.0.1
    Port $port
    User root
    IdentityFile $ssh/user_key
    IdentitiesOnly yes
    StrictHostKeyChecking no
    UserKnownHostsFile /dev/null
    LogLevel ERROR
CONF
printf '#!/bin/sh\nexec /usr/bin/ssh -F %s "$@"\n' "$ssh/config" > "$bin/ssh"
chmod +x "$bin/ssh"
for k in $(seq 50); do ssh node2 true 2>/dev/null && break; sleep 0.1; done
[ "$(ssh node3 command -v kestrova-run)" = "$bin/kestrova-run" ] || { echo "kestrova-run is not on the hosts' PATH" >&2; exit 1; }
mkdir -p "$work/parallel" && cd "$work/parallel"
# The README's command as written, with the study of this run.
"$here/readme_scripts.sh" "$readme" parallel | sed "s/$readme_study/$study/" > "$work/parallel.sh"
cat "$work/parallel.sh"
grep -qF -- "$study" "$work/parallel.sh"
start=$(seconds)
sh -e "$work/parallel.sh"
parallel_time=$(took "$start" "$(seconds)")
join_parts
cmp study.csv "$work/whole.csv"
echo "GNU parallel: $parallel_time s, the joined study equals the one-machine run"
cd "$work"
