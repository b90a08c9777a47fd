# Writes the sparse benchmark's problems to disk in compressed rows, for
# bench/sparse.R and bench/scipy_sparse.py to read the same data: int32 n,
# m, entries, then the row pointers (int32, n + 1), the column indices
# (int32) and the costs (float64).  Usage:
#   sparse_data.py FAMILY N K SEED PATH [UNMATCHED]
# With UNMATCHED the problem is padded for a solver that knows no price of
# staying unmatched: n more columns, row i's own one at that price.
#   random     k candidates per row, one of them a planted partner, uniform
#              costs in (0, 1]
#   geometric  rows and columns are uniform points in the unit square; each
#              row's k nearest columns plus its planted partner, at their
#              Euclidean distance
#   blocks     n / 100 independent blocks of 100 rows and columns, k
#              candidates per row inside its block, one of them planted
import sys

import numpy as np


def planted(rng, n):
    return rng.permutation(n)


def random_family(rng, n, k):
    cols = rng.integers(0, n, size=(n, k))
    cols[:, 0] = planted(rng, n)
    return cols, None


def blocks_family(rng, n, k, size=100):
    base = (np.arange(n) // size) * size
    width = np.minimum(size, n - base)
    cols = base[:, None] + (rng.random((n, k)) * width[:, None]).astype(np.int64)
    for start in range(0, n, size):
        stop = min(n, start + size)
        cols[start:stop, 0] = start + rng.permutation(stop - start)
    return cols, None


def geometric_family(rng, n, k):
    from scipy.spatial import cKDTree
    rows = rng.random((n, 2))
    columns = rng.random((n, 2))
    _, near = cKDTree(columns).query(rows, k=k)
    near = near.reshape(n, k)
    cols = np.concatenate([planted(rng, n)[:, None], near], axis=1)
    return cols, (rows, columns)


def write(path, n, cols, points, rng, unmatched):
    cols = np.sort(cols, axis=1)
    keep = np.ones(cols.shape, dtype=bool)
    keep[:, 1:] = cols[:, 1:] != cols[:, :-1]
    counts = keep.sum(axis=1)
    indptr = np.concatenate([[0], np.cumsum(counts)]).astype(np.int32)
    indices = cols[keep].astype(np.int32)
    rows = np.repeat(np.arange(n), counts)
    if points is None:
        costs = 1.0 - rng.random(indices.size)
    else:
        p, q = points
        costs = np.sqrt(((p[rows] - q[indices]) ** 2).sum(axis=1))
    m = n
    if unmatched is not None:
        m = 2 * n
        at = indptr[1:]  # each row's private column goes after its own entries
        indices = np.insert(indices, at, n + np.arange(n))
        costs = np.insert(costs, at, unmatched)
        indptr = (indptr + np.arange(n + 1)).astype(np.int32)
    with open(path, "wb") as out:
        np.array([n, m, indices.size], dtype=np.int32).tofile(out)
        indptr.tofile(out)
        indices.tofile(out)
        costs.astype(np.float64).tofile(out)


family, n, k, seed, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
unmatched = float(sys.argv[6]) if len(sys.argv) > 6 else None
rng = np.random.default_rng(seed)
make = {"random": random_family, "geometric": geometric_family, "blocks": blocks_family}[family]
cols, points = make(rng, n, k)
write(path, n, cols, points, rng, unmatched)
