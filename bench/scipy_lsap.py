# Times scipy.optimize.linear_sum_assignment on cost matrices that
# bench/assignment.R wrote to disk (two int32 dimensions, then the doubles in
# column-major order).  Prints one line per file: its path, seconds per call,
# the total cost found and the peak memory (MB) the first call added.  Timing as in bench/common.R: repeat until a
# batch takes 0.2 s, then the median of five batches; one call that takes
# longer than `slow` seconds is timed once.
import sys
import time

import numpy as np
from scipy.optimize import linear_sum_assignment

SLOW = 2.0


def load(path):
    raw = open(path, "rb").read()
    nr, nc = np.frombuffer(raw[:8], dtype=np.int32)
    return np.frombuffer(raw[8:], dtype=np.float64).reshape((nc, nr)).T.copy()


def batch(cost, calls):
    start = time.perf_counter()
    for _ in range(calls):
        linear_sum_assignment(cost)
    return time.perf_counter() - start


def per_call(cost):
    first = batch(cost, 1)
    if first >= SLOW:
        return first
    calls = 1
    while batch(cost, calls) < 0.2:
        calls *= 2
    return float(np.median([batch(cost, calls) for _ in range(5)])) / calls


def status_mb(field):
    for line in open("/proc/self/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1]) / 1024.0


for path in sys.argv[1:]:
    cost = load(path)
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    before = status_mb("VmRSS")
    rows, cols = linear_sum_assignment(cost)
    peak = status_mb("VmHWM") - before
    print("%s\t%.9g\t%.17g\t%.1f" % (path, per_call(cost), cost[rows, cols].sum(), peak), flush=True)
