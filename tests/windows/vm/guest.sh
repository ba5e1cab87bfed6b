#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs inside the test virtual machine, started by its init with the project's folder mounted
# read-only at /mnt/project. Mounts the job's shared folder, then either creates the wine prefix
# (dorvane.mode=prepare, on the writable disk) or runs one job (dorvane.mode=run, on a snapshot
# of the disk): the job's files are copied into memory at the same absolute paths as on the
# host, because programs run from the shared folder itself crash under wine. The job's output
# goes to the console; its exit status to the share's file "status". Then the machine powers off.
export WINEARCH=win32 WINEPREFIX=/root/wine32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mounted() { grep -q " $1 " /proc/mounts 2> /dev/null; }
mkdir -p /dev/pts /dev/shm
mounted /dev/pts || mount -t devpts devpts /dev/pts
mounted /dev/shm || mount -t tmpfs tmpfs /dev/shm
mounted /tmp || mount -t tmpfs tmpfs /tmp
mounted /run || mount -t tmpfs tmpfs /run
hostname dorvane-vm 2> /dev/null || true

share=/mnt/share
off() {
  sync
  umount "$share" 2> /dev/null
  mount -o remount,ro / 2> /dev/null
  echo o > /proc/sysrq-trigger
  while :; do :; done  # the disk goes away now: nothing more is read from it
}

mode=
for word in $(cat /proc/cmdline); do
  case "$word" in dorvane.mode=*) mode=${word#dorvane.mode=} ;; esac
done

mkdir -p "$share"
if ! mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share "$share"; then
  echo "dorvane-vm: the job's shared folder could not be mounted"
  off
fi
echo "dorvane-vm: up ($(nproc) processors, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1))"

case "$mode" in
  prepare)
    echo "dorvane-vm: creating the wine prefix $WINEPREFIX"
    status=0
    wine cmd /c exit > /dev/console 2>&1 < /dev/null || status=$?
    wineserver -w 2> /dev/null
    [ -f "$WINEPREFIX/system.reg" ] || status=1
    echo "$status" > "$share/status"
    ;;
  run)
    # The job: DORVANE_VM_PROJECT (the host's project folder), DORVANE_VM_COPY (paths under it
    # that the job needs besides the sources) in job.env, and the command in job.sh.
    . "$share/job.env"
    mkdir -p "$DORVANE_VM_PROJECT"
    mount -t tmpfs -o size=75% tmpfs "$DORVANE_VM_PROJECT"
    echo "dorvane-vm: copying the sources and $DORVANE_VM_COPY into memory"
    (cd /mnt/project && tar --exclude=./build --exclude=./.git -cf - .) | tar -C "$DORVANE_VM_PROJECT" -xf -
    for path in $DORVANE_VM_COPY; do
      (cd /mnt/project && tar --exclude=wineprefix --exclude='*.obj' --exclude='*.o' --exclude='*.a' -cf - "$path") |
        tar -C "$DORVANE_VM_PROJECT" -xf -
    done
    cd "$DORVANE_VM_PROJECT"
    # A copied build tree's programs run under wine with the tree's own prefix (wineprefix):
    # they get the machine's ready one, which takes minutes to create under emulation.
    for path in $DORVANE_VM_COPY; do
      if [ -f "$path/CMakeCache.txt" ] && [ ! -e "$path/wineprefix" ]; then
        ln -s "$WINEPREFIX" "$path/wineprefix"
      fi
    done
    wineserver -p 2> /dev/null  # one server for the whole job
    echo "dorvane-vm: running the job"
    # The output goes to a file, not to the console, which is a terminal: wine would draw its
    # programs' output there with cursor movements. tail streams it to the console until the
    # job ends (not through a pipe: wine's helper processes outlive the job and keep pipes open).
    sh "$share/job.sh" > /tmp/job.log 2>&1 < /dev/null &
    job=$!
    tail -n +1 -f --pid="$job" /tmp/job.log > /dev/console &
    follower=$!
    status=0
    wait "$job" || status=$?
    wait "$follower"
    echo "$status" > "$share/status"
    wineserver -k 2> /dev/null
    ;;
  *)
    echo "dorvane-vm: no mode given (dorvane.mode=prepare or run)"
    ;;
esac
off
