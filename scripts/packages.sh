# SPDX-License-Identifier: MIT
# Sourced by the build and test scripts: installs Debian packages that are missing, when root.
# The stages of scripts/test.sh run side by side: one installs at a time (a lock), and asks what
# is missing again once it holds the lock.
ensure_packages() {
  local -a missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  (
    flock 9
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && exit 0
    for pkg in "${missing[@]}"; do
      if [[ "$pkg" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
      fi
    done
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  ) 9> /var/lock/dorvane-packages.lock
}

missing_packages() {  # the given packages that are not installed, one per line
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

# True when this machine runs 32-bit x86 programs, as wine needs for 32-bit Windows programs.
# Some kernels are built without that (no IA32 emulation): the 32-bit Windows programs then run in
# the test virtual machine (wine32_vm_reason below).
can_run_i386() {
  /usr/lib/wine/wine --version > /dev/null 2>&1
}

# Why 32-bit Windows programs run in the test virtual machine (tests/windows/vm) rather than
# under wine on this machine; nothing when they run here. DORVANE_WINE_VM=1 forces that route.
wine32_vm_reason() {
  if [ "${DORVANE_WINE_VM:-0}" = 1 ]; then
    echo "DORVANE_WINE_VM=1"
  elif ! can_run_i386; then
    echo "this kernel cannot execute 32-bit x86 programs"
  fi
}
