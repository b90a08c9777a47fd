#include "host.h"
#include "munkres.h"

class Solver : public HostTest {};

TEST_F(Solver, SolvesThreeByThree) {
    double cost[] = {4, 2, 3, 1, 0, 2, 3, 5, 2};
    int nr = 3, nc = 3, rows[3] = {0}, cols[3] = {0};
    R_qv_munkres(cost, &nr, &nc, rows, cols);
    EXPECT_EQ(cols[0], 1);
}
