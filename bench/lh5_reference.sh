#!/bin/bash
# Packed size and whole-process time of `mandolo-cli lh5 encode` on recipe data, manual pages, licences and a 16 MB
# mix, beside the reference archiver (LHa for UNIX, -lh5- at its best) when it is installed, and beside our own fast
# parse (the one the program saves with) in any case.
#   bench/lh5_reference.sh [BUILD_DIR]      (default build/release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cli=$build/src/mandolo-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir -p "$corpus"

cp "$root/deploy/deployz/Kookboek.dump" "$corpus/recipe-Kookboek.dump"
cp "$root/deploy/deployz/Productfeiten.txt" "$corpus/recipe-Productfeiten.txt"
for page in bash tar gcc-12 git-config perlfunc; do
    file=$(find /usr/share/man/man1 -name "$page.1.gz" 2>/dev/null | head -1)
    [ -n "$file" ] && zcat "$file" >"$corpus/man-$page.1"
done
for licence in GPL-3 LGPL-2.1 Apache-2.0 Artistic; do
    [ -f "/usr/share/common-licenses/$licence" ] && cp "/usr/share/common-licenses/$licence" "$corpus/licence-$licence"
done
# Text and programs, as a folder packed whole would have them.
{
    cat "$corpus"/*
    find /usr/share/man -name '*.gz' | sort | head -3000 | xargs zcat 2>/dev/null || true
    cat /usr/bin/bash /usr/lib/x86_64-linux-gnu/libstdc++.so.6 2>/dev/null || true
} | head -c 16777216 >"$work/mix-16M"
mv "$work/mix-16M" "$corpus/mix-16M"

reference=
if command -v lha >/dev/null && lha --version 2>&1 | grep -qi 'LHa for UNIX'; then reference=lha; fi

# The packed size of the file's one -lh5- entry in a reference archive (its header not counted).
reference_size() {
    rm -f "$work/ref.lzh"
    (cd "$(dirname "$1")" && lha -ao5q "$work/ref.lzh" "$(basename "$1")" >/dev/null)
    lha -v "$work/ref.lzh" | awk '/-lh5-/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+$/) { print $i; exit } }'
}

# Seconds of a whole command, the best of three runs.
seconds() {
    local best=
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-999}" | awk '{ t = $2 - $1; print (t < $3) ? t : $3 }')
    done
    echo "$best"
}

printf '%-28s %10s %10s %10s %8s %8s\n' file size best fast best/fast "${reference:+best/lha}"
ratios=$work/ratios
: >"$ratios"
for file in "$corpus"/*; do
    size=$(stat -c %s "$file")
    best=$("$cli" lh5 encode "$file" "$work/out.lh5")
    fast=$("$cli" lh5 encode "$file" "$work/out.lh5" --fast)
    line=$(printf '%-28s %10d %10d %10d %8.4f' "$(basename "$file")" "$size" "$best" "$fast" \
        "$(echo "$best $fast" | awk '{ print $1 / $2 }')")
    if [ -n "$reference" ]; then
        ref=$(reference_size "$file")
        ratio=$(echo "$best $ref" | awk '{ print $1 / $2 }')
        echo "$ratio" >>"$ratios"
        line="$line $(printf '%8.4f' "$ratio")"
    fi
    echo "$line"
done
if [ -s "$ratios" ]; then
    sort -g "$ratios" | awk '{ r[NR] = $1 } END { printf "best/lha: min %.4f, median %.4f, max %.4f\n", r[1], r[int((NR + 1) / 2)], r[NR] }'
fi

mix=$corpus/mix-16M
echo "mix-16M, whole process, best of 3:"
echo "  encode best $(seconds "$cli" lh5 encode "$mix" "$work/mix.lh5") s"
echo "  encode fast $(seconds "$cli" lh5 encode "$mix" "$work/mix.lh5" --fast) s"
echo "  decode      $(seconds "$cli" lh5 decode "$work/mix.lh5" 16777216 "$work/mix.out") s"
if [ -n "$reference" ]; then
    (cd "$corpus" && echo "  lha -ao5 encode $(seconds lha -ao5q "$work/mix.lzh" mix-16M) s")
    mkdir -p "$work/x"
    (cd "$work/x" && echo "  lha decode      $(seconds lha -xqf "$work/mix.lzh") s")
fi
