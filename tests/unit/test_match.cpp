#include <string>
#include <vector>

#include "host.h"

extern "C" void R_qv_matchindex(int *tab, int *nr, int *nc, int *row_index,
                                int *col_index);

namespace {

struct Matched {
    std::vector<int> rows, cols;
};

Matched identity(int nr, int nc) {
    Matched m;
    for (int i = 0; i < nr; i++)
        m.rows.push_back(i);
    for (int j = 0; j < nc; j++)
        m.cols.push_back(j);
    return m;
}

// Runs the matcher with the identity index vectors, after scripting `draws`.
Matched match(std::vector<int> tab, int nr, int nc, std::vector<double> draws = {}) {
    host_script(draws);
    Matched m = identity(nr, nc);
    R_qv_matchindex(tab.data(), &nr, &nc, m.rows.data(), m.cols.data());
    return m;
}

const std::vector<std::string> NO_DRAW = {"calloc", "calloc", "free", "free"};

// A table, column-major, and the index vectors it must come back with
// without a single draw.
struct DrawlessCase {
    std::vector<int> tab;
    int nr, nc;
    std::vector<int> rows, cols;
};

void expect_drawless(const std::vector<DrawlessCase> &cases) {
    for (const DrawlessCase &c : cases) {
        host_reset();
        Matched m = match(c.tab, c.nr, c.nc);
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.cols, c.cols);
        EXPECT_EQ(host().events, NO_DRAW);
    }
}

// 5 on the diagonal: two passes, three lottery entrants (tie counts 2, 3, 2).
const std::vector<int> DIAGONAL = {5, 0, 0, 0, 5, 0, 0, 0, 5};

} // namespace

class Match : public HostTest {};

TEST_F(Match, DiagonalLotteryFollowsTheDraws) {
    struct Case {
        std::vector<double> draws;
        std::vector<int> expected;
    } cases[] = {
        {{0.9, 0.9, 0.9}, {1, 2, 0}}, // no entrant wins
        {{0.1, 0.1, 0.1}, {0, 1, 2}}, // every entrant wins
        {{0.4, 0.4, 0.9}, {2, 0, 1}}, // the third member needs u < 1/3
        {{0.4, 0.3, 0.9}, {1, 0, 2}},
    };
    for (const Case &c : cases) {
        host_reset();
        Matched m = match(DIAGONAL, 3, 3, c.draws);
        EXPECT_EQ(m.rows, c.expected);
        EXPECT_EQ(m.cols, c.expected);
        EXPECT_TRUE(host().script.empty());
    }
}

TEST_F(Match, StreamIsLoadedOnceAcrossPassesAroundTheDraws) {
    match(DIAGONAL, 3, 3, {0.9, 0.9, 0.9});
    std::vector<std::string> expected = {"calloc", "calloc", "get", "unif", "unif",
                                         "unif",   "put",    "free", "free"};
    EXPECT_EQ(host().events, expected);
    EXPECT_EQ(host().get_state, 1);
    EXPECT_EQ(host().put_state, 1);
}

TEST_F(Match, ScratchIsOneDoublePerRowThenOnePerColumn) {
    match({3, 3, 2, 0, 1, 4, 2, 1}, 4, 2, {0.9});
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{4, 2}));
    EXPECT_EQ(host().calloc_sizes, (std::vector<std::size_t>{8, 8}));
    EXPECT_EQ(host().freed, (std::vector<int>{0, 1}));
}

// A smaller count among near-ties still enters the lottery; a larger one
// later in the scan wins without a draw.
TEST_F(Match, CountsDecideNearTiesOnlyWhenTheLargerComesLater) {
    std::vector<int> smaller_later = {3, 3, 2, 0, 1, 4, 2, 1};
    Matched won = match(smaller_later, 4, 2, {0.4});
    EXPECT_EQ(won.rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(won.cols, (std::vector<int>{0, 1}));
    host_reset();
    Matched lost = match(smaller_later, 4, 2, {0.6});
    EXPECT_EQ(lost.rows, (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(lost.cols, (std::vector<int>{1, 0}));

    host_reset();
    Matched larger_later = match({0, 3, 2, 3, 1, 4, 2, 1}, 4, 2);
    EXPECT_EQ(larger_later.rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(larger_later.cols, (std::vector<int>{1, 0}));
    EXPECT_EQ(host().events, NO_DRAW);
}

TEST_F(Match, TablesWithoutNearTiesNeverTouchTheStream) {
    expect_drawless({
        {{10, 1, 0, 2, 8, 1, 0, 3, 9}, 3, 3, {2, 1, 0}, {2, 1, 0}},
        {{1, 7, 6, 0, 0, 3, 2, 2}, 2, 4, {1, 0}, {0, 3, 2, 1}},
        // equal counts rate 0 everywhere, and a band around 0 is empty
        {{4, 4, 4, 4}, 2, 2, {1, 0}, {1, 0}},
        // a zero row is expected to hold nothing and rates exactly 0
        {{0, 2, 0, 2}, 2, 2, {1, 0}, {1, 0}},
        // a negative choice has no band: an equal rating after it, with an
        // equal count, takes over outright instead of entering a lottery
        {{0, 2, 0, 2, 4, 0}, 2, 3, {1, 0}, {0, 1, 2}},
    });
}

TEST_F(Match, SingleRowOrColumnRunsNoPassButStillTakesScratch) {
    struct Case {
        int nr, nc;
    } cases[] = {{1, 3}, {3, 1}, {1, 1}, {0, 2}, {2, 0}, {0, 0}};
    for (const Case &c : cases) {
        host_reset();
        Matched m = match(std::vector<int>(c.nr * c.nc, 5), c.nr, c.nc);
        Matched unchanged = identity(c.nr, c.nc);
        EXPECT_EQ(m.rows, unchanged.rows);
        EXPECT_EQ(m.cols, unchanged.cols);
        EXPECT_EQ(host().events, NO_DRAW);
        EXPECT_EQ(host().calloc_elements,
                  (std::vector<std::size_t>{std::size_t(c.nr), std::size_t(c.nc)}));
    }
}

// A pass with no number to rate chooses no cell: it exchanges nothing,
// draws nothing and ends the passes, whatever came before it.
TEST_F(Match, PassWithoutARatedCellEndsThePasses) {
    expect_drawless({
        {std::vector<int>(9, 0), 3, 3, {0, 1, 2}, {0, 1, 2}},
        // counts that cancel: every share is 0/0
        {{1, -1, -1, 1}, 2, 2, {0, 1}, {0, 1}},
        // two passes pair, then a 2 x 2 block of zeros is left
        {{4, 1, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 4,
         {2, 3, 0, 1}, {2, 3, 0, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 2, 4, {0, 1}, {0, 1, 2, 3}},
    });
}
