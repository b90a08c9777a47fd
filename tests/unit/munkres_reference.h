// The solver as its step machine reads plainly, kept in the tests as the
// reference that R_qv_munkres must equal bit for bit: full scans in the
// stated orders, step 4 restarting from row 0 after every cover change, and
// no bookkeeping beyond the marks, the covers and the path.
#ifndef QUORVEL_UNIT_MUNKRES_REFERENCE_H
#define QUORVEL_UNIT_MUNKRES_REFERENCE_H

#include <vector>

struct ReferenceSolve {
    std::vector<double> cost;    // as the steps leave it
    std::vector<int> assign_row; // as the driver writes them back
    std::vector<int> assign_col;
    int path0_row, path0_col;    // start of the last path
};

// Solves rn x cn `cost` (column-major, rn <= cn, finite) from the given
// covers and path start, as R_qv_munkres does.
ReferenceSolve reference_munkres(std::vector<double> cost, int rn, int cn,
                                 std::vector<int> assign_row,
                                 std::vector<int> assign_col, int path0_row,
                                 int path0_col);

#endif
