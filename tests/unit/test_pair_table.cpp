// Two labelings in compiled passes: labels numbered as first met, and the
// pair counts with NA margins, codes out of range answered, not counted.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <vector>

#include "host.h"
#include "matching/matching.h"

namespace {

using PairTable = HostTest;

SEXP codes(const std::vector<int> &values) {
    SEXP x = Rf_allocVector(INTSXP, R_xlen_t(values.size()));
    std::copy(values.begin(), values.end(), INTEGER(x));
    return x;
}

std::vector<int> ints(SEXP x) { return std::vector<int>(INTEGER(x), INTEGER(x) + XLENGTH(x)); }
std::vector<double> doubles(SEXP x) { return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x)); }

TEST_F(PairTable, LabelsAreNumberedAsFirstMetPastAnyTableSize) {
    const int NA = NA_INTEGER;
    // The first value met, 7, becomes 1, -3 becomes 2 and 0 becomes 3. NA stays NA and uses up no
    // number. The second element holds the one-based position where each label first appeared, 1,
    // 3 and 7, so the NA at position 2 has no entry there.
    SEXP met = R_qv_label_codes(codes({7, NA, -3, 7, 7, -3, 0}));
    EXPECT_EQ(ints(VECTOR_ELT(met, 0)), (std::vector<int>{1, NA, 2, 1, 1, 2, 3}));
    EXPECT_EQ(doubles(VECTOR_ELT(met, 1)), (std::vector<double>{1, 3, 7}));
    // 5000 labels, each met twice: the table grows many times over
    std::vector<int> many(10000);
    // The largest label is 4999 * 7919 = 39587081, which fits an int. The second half repeats the
    // first in the same order, so element k must be numbered k % 5000 + 1 in both halves.
    for (int k = 0; k < 10000; k++)
        many[k] = (k % 5000) * 7919;
    met = R_qv_label_codes(codes(many));
    const std::vector<int> numbered = ints(VECTOR_ELT(met, 0));
    for (int k = 0; k < 10000; k++)
        ASSERT_EQ(numbered[k], k % 5000 + 1);
    EXPECT_EQ(XLENGTH(VECTOR_ELT(met, 1)), 5000);
}

TEST_F(PairTable, StringsAreToldApartByTheirCachedObject) {
    SEXP a = STRING_ELT(Rf_mkString("a"), 0), b = STRING_ELT(Rf_mkString("b"), 0);
    SEXP labels = Rf_allocVector(STRSXP, 5);
    // "b" comes first on purpose: numbering by first appearance makes it 1, where alphabetical
    // order would make it 2.
    const SEXP elements[] = {b, a, NA_STRING, b, a};
    for (int k = 0; k < 5; k++)
        SET_STRING_ELT(labels, k, elements[k]);
    SEXP met = R_qv_label_codes(labels);
    EXPECT_EQ(ints(VECTOR_ELT(met, 0)), (std::vector<int>{1, 2, NA_INTEGER, 1, 2}));
    EXPECT_EQ(doubles(VECTOR_ELT(met, 1)), (std::vector<double>{1, 2}));
    // Labels held as doubles are refused with an error.
    EXPECT_THROW(R_qv_label_codes(Rf_allocVector(REALSXP, 2)), HostError);
}

std::vector<double> counts(SEXP table) {
    return std::vector<double>(REAL(table), REAL(table) + XLENGTH(table));
}

TEST_F(PairTable, CountsEveryPairWithTheMissingLabelsLast) {
    const int NA = NA_INTEGER;
    // The pairs are (1,1), (2,1) twice, (NA,2), (1,NA) and (2,NA). They fill the columns as
    // {1,2,0}, {0,0,1} and {1,1,0}, and the cells add up to the six pairs.
    SEXP table = R_qv_pair_table(codes({1, 2, 2, NA, 1, 2}), codes({1, 1, 1, 2, NA, NA}),
                                 Rf_ScalarInteger(2), Rf_ScalarInteger(2));
    // column-major 3 x 3: x = 1, 2, NA by y = 1, 2, NA
    EXPECT_EQ(counts(table), (std::vector<double>{1, 2, 0, 0, 0, 1, 1, 1, 0}));
    // The NA margins exist even without data: 0 and 1 labels give a table of 1 x 2 zeros.
    EXPECT_EQ(counts(R_qv_pair_table(codes({}), codes({}), Rf_ScalarInteger(0),
                                     Rf_ScalarInteger(1))),
              (std::vector<double>{0, 0}));
}

TEST_F(PairTable, ACodeOutOfRangeIsNamedNotCounted) {
    SEXP two = Rf_ScalarInteger(2);
    // The answer here is an integer, not a table of doubles: 1 when the offending code is in the
    // first vector, 2 when it is in the second. Codes both below 1 and above the label count are
    // tried on each side.
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 3}), codes({1, 1}), two, two))[0], 1);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 0}), codes({1, 1}), two, two))[0], 1);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 1}), codes({-4, 1}), two, two))[0], 2);
    EXPECT_EQ(INTEGER(R_qv_pair_table(codes({1, 1}), codes({1, 3}), two, two))[0], 2);
    EXPECT_THROW(R_qv_pair_table(codes({1}), codes({1, 1}), two, two), HostError);
    // One more row for NA would take INT_MAX past the int range.
    EXPECT_THROW(R_qv_pair_table(codes({1}), codes({1}), Rf_ScalarInteger(INT_MAX), two),
                 HostError);
}

} // namespace
