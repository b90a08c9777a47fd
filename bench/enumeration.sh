#!/usr/bin/env bash
# Enumeration benchmark, one command from the project root:
#   bash bench/enumeration.sh
# Installs the package into .lib if it is missing or older than its sources,
# times the C++ kernels in reused and fresh memory against std::fill (Google
# Benchmark), then the R functions against arrangements, RcppAlgos and
# integer(N), and writes the tables to bench/enumeration.md.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f .lib/quorvel/libs/quorvel.so ] ||
   [ -n "$(find DESCRIPTION NAMESPACE R src man -newer .lib/quorvel/libs/quorvel.so -print -quit)" ]; then
  make install
fi

missing=()
command -v cmake >/dev/null || missing+=(cmake)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

kernels=.build/bench-kernels
cmake -S bench/kernels -B "$kernels" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$kernels" -j "$(nproc 2>/dev/null || echo 2)"
"$kernels/enumeration_kernels" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$kernels/kernels.csv" --benchmark_out_format=csv

R_LIBS="$PWD/.lib" Rscript bench/enumeration.R "$kernels/kernels.csv"
