// The pair counts of two labelings: NA margins, and codes out of range
// answered rather than counted.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <vector>

#include "host.h"

extern "C" SEXP R_qv_pair_table(SEXP x, SEXP y, SEXP nx, SEXP ny);

namespace {

using PairTable = HostTest;

SEXP codes(const std::vector<int> &values) {
    SEXP x = Rf_allocVector(INTSXP, R_xlen_t(values.size()));
    std::copy(values.begin(), values.end(), INTEGER(x));
    return x;
}

std::vector<double> counts(SEXP table) {
    return std::vector<double>(REAL(table), REAL(table) + XLENGTH(table));
}

TEST_F(PairTable, CountsEveryPairWithTheMissingLabelsLast) {
    const int NA = NA_INTEGER;
    SEXP table = R_qv_pair_table(codes({1, 2, 2, NA, 1, 2}), codes({1, 1, 1, 2, NA, NA}),
                                 Rf_ScalarInteger(2), Rf_ScalarInteger(2));
    // column-major 3 x 3: x = 1, 2, NA by y = 1, 2, NA
    EXPECT_EQ(counts(table), (std::vector<double>{1, 2, 0, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(counts(R_qv_pair_table(codes({}), codes({}), Rf_ScalarInteger(0),
                                     Rf_ScalarInteger(1))),
              (std::vector<double>{0, 0}));
}

TEST_F(PairTable, ACodeOutOfRangeIsNamedNotCounted) {
    SEXP two = Rf_ScalarInteger(2);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 3}), codes({1, 1}), two, two))[0], 1);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 0}), codes({1, 1}), two, two))[0], 1);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 1}), codes({-4, 1}), two, two))[0], 2);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 1}), codes({1, 3}), two, two))[0], 2);
    EXPECT_THROW(R_qv_pair_table(codes({1}), codes({1, 1}), two, two), HostError);
    EXPECT_THROW(R_qv_pair_table(codes({1}), codes({1}), Rf_ScalarInteger(INT_MAX), two),
                 HostError);
}

} // namespace
