#!/usr/bin/env bash
# Whole replots of the lifetime plot against the same curves drawn by plain QCustomPlot graphs,
# realistic and noise-filled, with the ratio of their median processor times. The plain graphs
# draw once with the library's default pen and once with the plot's pens (3 px, dashed on the
# right axis); with those pens a noise-filled replot takes minutes, so that row stops at the
# first size with a single replot.
# Usage: bench/plots/compare.sh <build dir> [max points per curve]
set -euo pipefail
build=${1:?build directory}
max=${2:-10000000}
for data in realistic noisy; do
    flag=()
    [[ $data == noisy ]] && flag=(--noisy)
    ours=$("$build/bench/bench_plots" --case replot --max "$max" --repeats 21 "${flag[@]}" 2>/dev/null)
    echo "$ours"
    for pens in library plot; do
        args=(--max "$max" --repeats 5)
        [[ $pens == library ]] && args+=(--library-pens)
        [[ $pens == plot && $data == noisy ]] && args=(--max 10000 --repeats 1)
        plain=$("$build/bench/bench_plots_plain" "${args[@]}" "${flag[@]}" 2>/dev/null)
        echo "$plain"
        echo "$data, plain with the $pens pens: points/curve  envelope CPU median ms  plain QCPGraph CPU median ms  plain / envelope"
        join <(echo "$ours" | awk '$1 ~ /^[0-9]+$/ {print $1, $3}') \
             <(echo "$plain" | awk '$1 ~ /^[0-9]+$/ {print $1, $3}') |
            awk '{printf "%12s  %22.2f  %28.2f  %16.1f\n", $1, $2, $3, $3 / $2}'
    done
done
