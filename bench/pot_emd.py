# Times POT's ot.emd() (network simplex) on the transport problems that
# bench/transport.R wrote to disk: for each file, the supplies, demands and
# row-major costs as doubles after a header of two int32 sizes.  Prints one
# line per file: its path, the seconds of each of `rounds` calls and the
# total cost found.
import sys
import time

import numpy as np
import ot


def load(path):
    raw = open(path, "rb").read()
    n, m = np.frombuffer(raw[:8], dtype=np.int32)
    values = np.frombuffer(raw, dtype=np.float64, offset=8)
    a, b = values[:n].copy(), values[n:n + m].copy()
    cost = values[n + m:].reshape(n, m).copy()
    return a, b, cost


def main():
    rounds = int(sys.argv[1])
    for path in sys.argv[2:]:
        a, b, cost = load(path)
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            plan, log = ot.emd(a, b, cost, numItermax=10**9, log=True)
            times.append(time.perf_counter() - start)
        print(path, " ".join("%.6f" % t for t in times), "%.10g" % log["cost"], flush=True)


main()
