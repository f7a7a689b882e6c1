#!/usr/bin/env bash
# Replays every fuzz target built with coverage in $1 over its corpus in $2/<target>
# (as `make fuzz` left it) and its seeds, then prints the line coverage of the
# source files the targets exist to reach, per target.
set -euo pipefail
build=$1
corpora=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
profiles="$build/coverage"
rm -rf "$profiles"; mkdir -p "$profiles"

# Files reported for every target: the input reading, the header probe and the
# whole decode folder.
decode="$root/src/converter/formats/decode"
watched=("$decode/file_bytes.cpp" "$decode/read_input.cpp" "$decode/probe.cpp")

printf '%-18s %-16s %8s %8s %7s\n' target file lines missed cover
for exe in "$build"/fuzz/*/*_fuzz; do
  [[ -x $exe ]] || continue
  name=$(basename "$exe")
  inputs=()
  [[ -d $corpora/$name ]] && inputs+=("$corpora/$name")
  for d in "$here"/*/seeds/"$name"; do [[ -d $d ]] && inputs+=("$d"); done
  ((${#inputs[@]})) || { echo "$name: no corpus"; continue; }
  LLVM_PROFILE_FILE="$profiles/$name.profraw" "$exe" -runs=0 "${inputs[@]}" >/dev/null 2>&1 || true
  llvm-profdata-16 merge -sparse "$profiles/$name.profraw" -o "$profiles/$name.profdata"
  # The "TOTAL" row of a report restricted to the decode folder, and one row per watched file.
  report=$(llvm-cov-16 report "$exe" -instr-profile="$profiles/$name.profdata" "$decode")
  for file in "${watched[@]}"; do
    base=$(basename "$file")
    echo "$report" | awk -v t="$name" -v f="$base" '$1 ~ f"$" {printf "%-18s %-16s %8s %8s %7s\n", t, f, $8, $9, $10}'
  done
  echo "$report" | awk -v t="$name" '$1 == "TOTAL" {printf "%-18s %-16s %8s %8s %7s\n", t, "decode/ (all)", $8, $9, $10}'
done
