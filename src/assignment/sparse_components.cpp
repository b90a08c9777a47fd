// Connected components of a sparse problem's rows, by union-find over the
// columns: each row unites the columns of its arcs, so that its component
// is that of its first column.  O(arcs) with path halving.

#include "sparse_components.h"

namespace {

int root(int *parent, int x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

} // namespace

int group_components(int n, int m, const int *start, const int *column, int *order, int *first,
                     int *work) {
    int *parent = work, *label = work + m;
    for (int j = 0; j < m; j++)
        parent[j] = j;
    for (int i = 0; i < n; i++) {
        if (start[i] == start[i + 1])
            continue;
        int r = root(parent, column[start[i]]);
        for (int k = start[i] + 1; k < start[i + 1]; k++) {
            const int x = root(parent, column[k]);
            if (x < r) {
                parent[r] = x;
                r = x;
            } else if (x > r) {
                parent[x] = r;
            }
        }
    }
    for (int i = 0; i < n; i++)
        label[i] = start[i] == start[i + 1] ? -1 : root(parent, column[start[i]]);
    // From here on parent counts the rows of each root, then holds where
    // that component's next row goes.
    for (int j = 0; j < m; j++)
        parent[j] = 0;
    for (int i = 0; i < n; i++)
        if (label[i] >= 0)
            parent[label[i]]++;
    int count = 0, position = 0;
    for (int j = 0; j < m; j++) {
        if (parent[j] > 0) {
            first[count++] = position;
            const int size = parent[j];
            parent[j] = position;
            position += size;
        }
    }
    for (int i = 0; i < n; i++)
        if (label[i] >= 0)
            order[parent[label[i]]++] = i;
    for (int i = 0; i < n; i++) {
        if (label[i] < 0) {
            first[count++] = position;
            order[position++] = i;
        }
    }
    first[count] = n;
    return count;
}
