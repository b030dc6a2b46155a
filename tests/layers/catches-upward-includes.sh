#!/usr/bin/env bash
# The include check itself: on a small tree it must pass what points downwards
# and name each include that points upwards, sideways or out of every layer.
set -uo pipefail

check=$(dirname "${BASH_SOURCE[0]}")/check-include-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{low,left,right,high,stray}

printf '#pragma once\n' >"$tree/low/Base.h"
printf '#pragma once\n#include "low/Base.h"\n' >"$tree/left/Left.h"
printf '#include "left/Left.h"\n#include "Left.moc"\n' >"$tree/left/Left.cpp"
printf '#pragma once\n#include "low/Base.h"\n' >"$tree/right/Right.h"
printf '#pragma once\n#include "left/Left.h"\n#include "right/Right.h"\n' >"$tree/high/Top.h"

fail() {
    echo "$1"
    echo "$output"
    exit 1
}

output=$("$check" "$tree" "low" "left right" "high" 2>&1) || fail "a downward tree was refused:"

printf '#pragma once\n\n#include "high/Top.h"\n' >"$tree/low/Upward.h"
printf '#pragma once\n#include "right/Right.h"\n' >"$tree/left/Sideways.h"
printf '#pragma once\n#include "nowhere/Thing.h"\n' >"$tree/high/Outside.h"
printf '#pragma once\n' >"$tree/stray/Lost.h"
output=$("$check" "$tree" "low" "left right" "high" 2>&1) && fail "upward includes were let through:"

for expected in \
    'src/low/Upward.h:3: low includes "high/Top.h" of high, a layer above it' \
    'src/left/Sideways.h:2: left includes "right/Right.h" of its peer right' \
    'src/high/Outside.h:2: includes "nowhere/Thing.h", which is in no layer' \
    'src/stray/Lost.h:1: is in no layer'; do
    grep -qF "$expected" <<<"$output" || fail "missing: $expected"
done
[ "$(wc -l <<<"$output")" -eq 4 ] || fail "more than the four faults were reported:"
echo "the check names every include that does not point downwards"
