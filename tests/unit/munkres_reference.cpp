// See munkres_reference.h.  Deliberately naive: every question is answered
// by scanning, exactly in the order the method states it.
#include "munkres_reference.h"

#include <limits>

namespace {

// Working state of one solve. Matrices are stored by column, so cell (i, j) is at i + j * rn. In
// marks, 1 is an assigned zero, 2 a candidate zero and 0 neither. Each step returns the number of
// the step to run next; 7 ends the solve.
struct Plain {
    std::vector<double> c;
    std::vector<int> marks, rcov, ccov, prow, pcol;
    int rn, cn, p0r, p0c;

    double &cost(int i, int j) { return c[i + j * rn]; }
    int &mark(int i, int j) { return marks[i + j * rn]; }

    int step1() {
        // The cn > 0 test keeps cost(i, 0) from reading a row that has no cells.
        for (int i = 0; i < rn && cn > 0; i++) {
            double m = cost(i, 0);
            for (int j = 1; j < cn; j++)
                if (m > cost(i, j))
                    m = cost(i, j);
            for (int j = 0; j < cn; j++)
                cost(i, j) = cost(i, j) - m;
        }
        return 2;
    }
    // Here a cover means "already holds a 1", which limits each row and column to one mark; the
    // covers are cleared before step 3 gives them their own meaning.
    int step2() {
        for (int i = 0; i < rn; i++)
            for (int j = 0; j < cn; j++)
                if (cost(i, j) == 0.0 && ccov[j] == 0 && rcov[i] == 0) {
                    mark(i, j) = 1;
                    rcov[i] = 1;
                    ccov[j] = 1;
                }
        uncover_all();
        return 3;
    }
    int step3() {
        int count = 0;
        for (int j = 0; j < cn; j++) {
            for (int i = 0; i < rn; i++)
                if (mark(i, j) == 1)
                    ccov[j] = 1;
            count += ccov[j];
        }
        return count >= rn ? 7 : 4;
    }
    // The row scan stops at the first row with an uncovered zero, but the column scan runs on, so
    // the last such column wins: zeros in uncovered columns 1 and 3 give c = 3.
    int step4() {
        for (;;) {
            int r = -1, c = -1;
            for (int i = 0; i < rn && r < 0; i++)
                for (int j = 0; j < cn; j++)
                    if (cost(i, j) == 0.0 && rcov[i] == 0 && ccov[j] == 0) {
                        r = i;
                        c = j;
                    }
            if (r < 0)
                return 6;
            mark(r, c) = 2;
            int k = -1;
            for (int j = 0; j < cn && k < 0; j++)
                if (mark(r, j) == 1)
                    k = j;
            if (k < 0) {
                p0r = r;
                p0c = c;
                return 5;
            }
            // Covering the row while freeing its 1's column exposes other zeros there. Each pass
            // covers another row, so the loop ends.
            rcov[r] = 1;
            ccov[k] = 0;
        }
    }
    // Builds a path alternating between 2s and 1s, ending at a column without a 1. Flipping it
    // gains one assignment: marks 2, 1, 2 become 1, 0, 1.
    int step5() {
        int k = 0;
        prow[0] = p0r;
        pcol[0] = p0c;
        for (;;) {
            int r = -1;
            for (int i = 0; i < rn; i++)
                if (mark(i, pcol[k]) == 1)
                    r = i;
            if (r < 0)
                break;
            prow[k + 1] = r;
            pcol[k + 1] = pcol[k];
            int c = -1;
            for (int j = 0; j < cn; j++)
                if (mark(r, j) == 2)
                    c = j;
            prow[k + 2] = r;
            pcol[k + 2] = c;
            k += 2;
        }
        for (int e = 0; e <= k; e++) {
            int &m = mark(prow[e], pcol[e]);
            m = m == 1 ? 0 : 1;
        }
        uncover_all();
        for (int &m : marks)
            if (m == 2)
                m = 0;
        return 3;
    }
    // Marks and covers stay as they are for step 4. With m = 2, an uncovered 5 becomes 3, a doubly
    // covered 5 becomes 7, and the smallest uncovered cost becomes exactly 0, which step 4 tests
    // for.
    int step6() {
        double m = std::numeric_limits<double>::infinity();
        for (int i = 0; i < rn; i++)
            for (int j = 0; j < cn; j++)
                if (rcov[i] == 0 && ccov[j] == 0 && m > cost(i, j))
                    m = cost(i, j);
        for (int i = 0; i < rn; i++)
            for (int j = 0; j < cn; j++) {
                if (rcov[i] == 1)
                    cost(i, j) = cost(i, j) + m;
                if (ccov[j] == 0)
                    cost(i, j) = cost(i, j) - m;
            }
        return 4;
    }
    void uncover_all() {
        for (int &v : rcov)
            v = 0;
        for (int &v : ccov)
            v = 0;
    }
};

} // namespace

ReferenceSolve reference_munkres(std::vector<double> cost, int rn, int cn,
                                 std::vector<int> assign_row,
                                 std::vector<int> assign_col, int path0_row,
                                 int path0_col) {
    const std::size_t cells = static_cast<std::size_t>(rn) * cn;
    // The caller's assignment vectors serve as the initial covers, so a nonzero entry keeps its
    // row or column out of step 2.
    Plain s{cost, std::vector<int>(cells), assign_row, assign_col,
            std::vector<int>(cells + 1), std::vector<int>(cells + 1),
            rn, cn, path0_row, path0_col};
    int step = 1;
    while (step >= 1 && step <= 6) {
        switch (step) {
        case 1: step = s.step1(); break;
        case 2: step = s.step2(); break;
        case 3: step = s.step3(); break;
        case 4: step = s.step4(); break;
        case 5: step = s.step5(); break;
        case 6: step = s.step6(); break;
        }
    }
    // The cover vectors now carry the result: entry i holds the 0-based row and column of row i's
    // assignment. A row without a 1 keeps its leftover values.
    for (int i = 0; i < rn; i++)
        for (int j = 0; j < cn; j++)
            if (s.mark(i, j) == 1) {
                s.rcov[i] = i;
                s.ccov[i] = j;
            }
    return {s.c, s.rcov, s.ccov, s.p0r, s.p0c};
}
