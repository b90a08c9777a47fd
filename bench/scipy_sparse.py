# Times scipy.sparse.csgraph.min_weight_full_bipartite_matching on problems
# that bench/sparse_data.py wrote to disk.  Prints one line per file: its
# path, seconds per call and the total cost found.  Timing as in
# bench/common.R: repeat until a batch takes 0.2 s, then the median of five
# batches; one call that takes longer than `slow` seconds is timed once.
import sys
import time

import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import min_weight_full_bipartite_matching

SLOW = 2.0


def load(path):
    raw = open(path, "rb").read()
    n, m, entries = np.frombuffer(raw[:12], dtype=np.int32)
    at = 12
    indptr = np.frombuffer(raw, dtype=np.int32, count=n + 1, offset=at)
    at += 4 * (n + 1)
    indices = np.frombuffer(raw, dtype=np.int32, count=entries, offset=at)
    at += 4 * entries
    costs = np.frombuffer(raw, dtype=np.float64, count=entries, offset=at)
    return csr_matrix((costs, indices, indptr), shape=(n, m))


def batch(cost, calls):
    start = time.perf_counter()
    for _ in range(calls):
        rows, cols = min_weight_full_bipartite_matching(cost)
    return time.perf_counter() - start, rows, cols


def per_call(cost):
    first, rows, cols = batch(cost, 1)
    if first >= SLOW:
        return first, rows, cols
    calls = 1
    while batch(cost, calls)[0] < 0.2:
        calls *= 2
    return float(np.median([batch(cost, calls)[0] for _ in range(5)])) / calls, rows, cols


for path in sys.argv[1:]:
    cost = load(path)
    seconds, rows, cols = per_call(cost)
    total = np.asarray(cost[rows, cols]).sum()
    print("%s\t%.9g\t%.17g" % (path, seconds, total), flush=True)
