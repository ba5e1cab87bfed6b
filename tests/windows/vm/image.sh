#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the small Debian virtual machine that runs 32-bit Windows programs under wine on a
# machine whose kernel cannot execute 32-bit programs: a minimal Debian 12 root with a kernel,
# wine (32-bit) and CTest, made into an ext4 disk image without a loop mount, and booted once to
# create the wine prefix that every later run starts from. Everything comes from Debian's
# packages; the packages this machine's apt cache already holds are not downloaded again.
#
#   tests/windows/vm/image.sh DIR     (as root; DIR holds the image when done)
#
# An image that is complete and was made by this version of the recipe (this script and the
# machine's init) is kept as it is; what the machine runs comes from the project (guest.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../../.." && pwd)
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# The recipe's own fingerprint: a change to how the image is made makes a new one.
recipe=$(cat "$here/image.sh" "$here/init" | sha256sum | cut -c1-16)
if [ -f "$dir/complete" ] && [ "$(cat "$dir/complete")" = "$recipe" ]; then
  echo "virtual machine image: $dir (kept, recipe $recipe)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "the virtual machine image is made as root (debootstrap, chroot); run as root" >&2
  exit 1
fi
root=$dir/root
rm -f "$dir/disk.img" "$dir/complete" "$dir/vmlinuz" "$dir/initrd.img"
mirror=${DORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=/var/cache/apt/archives  # this machine's apt cache, shared with the image's apt

step() { echo "[image $(date +%T)] $*"; }

unmount_all() {
  for m in dev/pts dev proc sys; do
    if mountpoint -q "$root/$m" 2> /dev/null; then umount -l "$root/$m"; fi
  done
  return 0
}
trap unmount_all EXIT

# A root that debootstrap finished is kept when a later step failed.
if [ ! -f "$root/.debootstrap-done" ]; then
  step "debootstrap (minbase, bookworm) into $root"
  rm -rf "$root"
  mkdir -p "$cache"
  debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" > "$dir/debootstrap.log" 2>&1 || {
    tail -n 30 "$dir/debootstrap.log" >&2
    echo "debootstrap failed; the whole log is $dir/debootstrap.log" >&2
    exit 1
  }
  touch "$root/.debootstrap-done"
fi

step "wine (32-bit), the kernel and CTest inside the image"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2> /dev/null || true
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# The packages this machine has downloaded already, linked (or copied) into the image's cache.
cp -l "$cache"/*.deb "$root/var/cache/apt/archives/" 2> /dev/null || cp "$cache"/*.deb "$root/var/cache/apt/archives/" 2> /dev/null || true
cat > "$root/etc/apt/apt.conf.d/90dorvane" << 'EOF'
APT::Install-Recommends "false";
APT::Install-Suggests "false";
Binary::apt::APT::Keep-Downloaded-Packages "true";
EOF
# The initrd holds just the modules that mount the root: the virtual disk and ext4 (small and
# quick to make). dpkg does not wait for each file to reach the disk: the image is made anew
# whenever anything goes wrong.
mkdir -p "$root/etc/initramfs-tools/conf.d" "$root/etc/dpkg/dpkg.cfg.d"
echo 'MODULES=list' > "$root/etc/initramfs-tools/conf.d/dorvane"
printf 'virtio_pci\nvirtio_blk\next4\ncrc32c_generic\n' > "$root/etc/initramfs-tools/modules"
echo 'force-unsafe-io' > "$root/etc/dpkg/dpkg.cfg.d/dorvane"
chroot "$root" /bin/sh -c '
  set -e
  export DEBIAN_FRONTEND=noninteractive LC_ALL=C
  dpkg --add-architecture i386
  apt-get update -q
  apt-get install -y -q linux-image-amd64 initramfs-tools kmod wine wine32:i386 cmake procps
' > "$dir/packages.log" 2>&1 || {
  tail -n 30 "$dir/packages.log" >&2
  echo "installing into the image failed; the whole log is $dir/packages.log" >&2
  exit 1
}
unmount_all
# What the image downloaded stays in this machine's cache for the next image.
cp -ln "$root"/var/cache/apt/archives/*.deb "$cache/" 2> /dev/null || true
rm -f "$root"/var/cache/apt/archives/*.deb

cp "$root"/boot/vmlinuz-* "$dir/vmlinuz"
cp "$root"/boot/initrd.img-* "$dir/initrd.img"
install -m 0755 "$here/init" "$root/sbin/dorvane-init"
rm -rf "$root"/usr/share/doc/* "$root"/usr/share/man/* "$root"/var/lib/apt/lists/*

step "disk image (ext4, made from the folder)"
size_mib=$(( $(du -sm "$root" | cut -f1) + 1024 ))
rm -f "$dir/disk.img"
mkfs.ext4 -q -F -L dorvane-vm -d "$root" "$dir/disk.img" "${size_mib}M"

step "first boot: the wine prefix"
mkdir -p "$dir/share"
"$here/boot.sh" "$dir" prepare "$dir/share" 900 "$project" || {
  echo "the first boot, which creates the wine prefix, failed" >&2
  exit 1
}
rm -rf "$root"
echo "$recipe" > "$dir/complete"
step "virtual machine image ready: $dir ($(du -sh "$dir/disk.img" | cut -f1) on disk)"
