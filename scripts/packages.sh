# SPDX-License-Identifier: MIT
# Sourced by the build and test scripts: installs Debian packages that are missing, when root.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  for pkg in "${missing[@]}"; do
    if [[ "$pkg" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
      DORVANE_APT_UPDATED=
    fi
  done
  if [ -z "${DORVANE_APT_UPDATED:-}" ]; then
    apt-get update -q
    DORVANE_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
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
