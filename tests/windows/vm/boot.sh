#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the test virtual machine made by image.sh, under qemu's software emulation.
#
#   boot.sh DIR prepare SHARE SECONDS PROJECT    create the wine prefix on the disk image
#   boot.sh DIR run SHARE SECONDS PROJECT        run SHARE/job.sh on a snapshot of the disk
#
# SHARE is a host folder the machine sees as /mnt/share (job.env, job.sh in; status out);
# PROJECT, the project's folder, is shared read-only: the machine runs its guest.sh. The
# machine must power off within SECONDS, or it is stopped and the run fails with a message. The exit status is the job's.
set -euo pipefail
dir=$1 mode=$2 share=$3 seconds=$4 project=$5
for file in vmlinuz initrd.img disk.img; do
  [ -f "$dir/$file" ] || { echo "no virtual machine image in $dir (missing $file): run image.sh" >&2; exit 1; }
done
rm -f "$share/status"

# The software CPU: without smap=off every wine process crashes the emulated kernel. /dev/kvm,
# where present, is a nested one that has not booted this kernel: software emulation throughout.
args=(-accel tcg,thread=multi -cpu max,smap=off -smp "$(nproc)" -m 6144
      -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img"
      -append "root=/dev/vda rw console=ttyS0 panic=1 init=/sbin/dorvane-init dorvane.mode=$mode quiet loglevel=3"
      -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share"
      -virtfs "local,path=$project,mount_tag=project,security_model=none,readonly=on,id=project"
      -display none -serial stdio -monitor none -nic none -no-reboot)
if [ "$mode" = run ]; then
  args+=(-drive "file=$dir/disk.img,format=raw,if=virtio,snapshot=on")
else
  args+=(-drive "file=$dir/disk.img,format=raw,if=virtio")
fi

start=$(date +%s)
rc=0
timeout -k 20 "$seconds" qemu-system-x86_64 "${args[@]}" < /dev/null | sed -u 's/\r$//' || rc=${PIPESTATUS[0]}
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "the virtual machine did not power off within $seconds s ($mode); stopped" >&2
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  echo "qemu-system-x86_64 failed with status $rc ($mode)" >&2
  exit 1
fi
if [ ! -f "$share/status" ]; then
  echo "the virtual machine powered off without a result ($mode, $(( $(date +%s) - start )) s)" >&2
  exit 1
fi
status=$(cat "$share/status")
echo "virtual machine ($mode): status $status after $(( $(date +%s) - start )) s"
exit "$status"
