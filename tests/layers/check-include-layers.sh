#!/usr/bin/env bash
# Fails when a file under <source folder> includes a header of a folder that is
# not below its own, naming the file and line of each such include.
# Usage: check-include-layers.sh <source folder> <layer>...
# The layers come from the bottom up; each names its folders, separated by spaces.
set -euo pipefail

source_folder=$1
shift
layers=$(printf '%s\n' "$@")

cd "$source_folder"
find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | LC_ALL=C sort \
    | xargs awk -v layers="$layers" '
BEGIN {
    count = split(layers, lines, "\n")
    for (i = 1; i <= count; i++) {
        n = split(lines[i], folders, " ")
        for (j = 1; j <= n; j++)
            rank[folders[j]] = i
    }
}

# The deepest listed folder holding `path`, or "" for none.
function folderOf(path,    folder, best) {
    best = ""
    for (folder in rank)
        if (index(path, folder "/") == 1 && length(folder) > length(best))
            best = folder
    return best
}

function report(message) {
    print "src/" FILENAME ":" FNR ": " message
    failed = 1
}

FNR == 1 {
    own = folderOf(FILENAME)
    if (own == "")
        report("is in no layer: add its folder to TAMSO_LAYERS in src/CMakeLists.txt")
}

/^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0
    sub(/^[^"]*"/, "", header)
    sub(/".*$/, "", header)
    # Headers beside the includer (generated moc files) carry no folder.
    if (index(header, "/") == 0 || own == "")
        next
    target = folderOf(header)
    if (target == "")
        report("includes \"" header "\", which is in no layer")
    else if (target != own && rank[target] == rank[own])
        report(own " includes \"" header "\" of its peer " target)
    else if (rank[target] > rank[own])
        report(own " includes \"" header "\" of " target ", a layer above it")
}

END { exit failed }
'
