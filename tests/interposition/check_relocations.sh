#!/bin/sh
# SPDX-License-Identifier: MIT
# check_relocations.sh READELF LIBRARY
# The built library has no dynamic relocation against `matrix`: its own calls of its entry are
# bound inside the library, so no other module of the process that exports a `matrix` of its
# own can capture them.
set -eu
readelf="$1"
library="$2"
relocations=$("$readelf" -rW "$library")
printf '%s\n' "$relocations" | grep -q '^Relocation section' || { echo "no relocation table read from $library"; exit 2; }
against=$(printf '%s\n' "$relocations" | awk '$5 == "matrix" || $5 ~ /^matrix@/')
if [ -n "$against" ]; then
  echo "dynamic relocations against matrix in $library (calls that the symbol lookup of the process resolves):"
  printf '%s\n' "$against"
  exit 1
fi
echo "no dynamic relocation against matrix in $library"
