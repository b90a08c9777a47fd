#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "host.h"
#include "ordering/ordering.h"

// R_qv_tieorder as it stood while the host's rsort_with_index did both of its
// sorts: the plain reference that every fast path must equal, draw for draw
// and host call for host call, apart from the sorts themselves.
namespace today {

static const double TIE_FRACTION = 0.00001;

// Whether the pair (i - 1, i) of the sorted vector ties.  Missing values have
// no difference, so two NAs tie by rule.  Everything else goes through one
// ordered comparison, which is false whenever either side is NaN: that keeps
// a lone NA, any NaN that is not NA and two equal infinities (inf - inf is
// NaN) out of every run, and a NaN tolerance ties numbers with nothing.
static bool is_tie(const double *x, int i, bool prev_na, bool cur_na,
                   double tolerance) {
    if (prev_na && cur_na)
        return true;
    return x[i] - x[i - 1] <= tolerance;
}

// Member m of the open run is position `pos`; its draw is taken as it joins,
// which is what keeps the draws in position order.
static void join_run(int m, int pos, double *draws, int *positions) {
    draws[m] = unif_rand();
    positions[m] = pos;
}

// Reorder the m members of the run starting at s by ascending draw.  The
// draw and position buffers then stage the members' values and labels, so
// x and index are written only once every member has been read from them.
static void reorder_run(double *x, int *index, int s, int m, double *draws,
                        int *positions) {
    rsort_with_index(draws, positions, m);
    for (int k = 0; k < m; k++) {
        const int from = positions[k];
        draws[k] = x[from];
        positions[k] = index[from];
    }
    for (int k = 0; k < m; k++) {
        x[s + k] = draws[k];
        index[s + k] = positions[k];
    }
}

void tieorder(double *x, int *index, int *n) {
    const int len = *n;
    rsort_with_index(x, index, len);
    if (len < 2)
        return;

    const double tolerance = x[0] * TIE_FRACTION;
    bool prev_na = R_IsNA(x[0]) != 0;
    int m = 0;          // members of the open run, 0 when none is open
    bool seen = false;  // a tie was met: the RNG state is loaded, scratch held
    double *draws = nullptr;
    int *positions = nullptr;

    for (int i = 1; i < len; i++) {
        // Each element is tested for NA once; its status carries to the next pair.
        const bool cur_na = R_IsNA(x[i]) != 0;
        if (is_tie(x, i, prev_na, cur_na, tolerance)) {
            if (m == 0) {
                // A call without ties must leave the stream and the heap
                // alone, so both are taken at the first tie only; sized for
                // the longest possible run, they serve every run of the call.
                if (!seen) {
                    GetRNGstate();
                    draws = static_cast<double *>(R_chk_calloc(len, sizeof(double)));
                    positions = static_cast<int *>(R_chk_calloc(len, sizeof(int)));
                    seen = true;
                }
                join_run(0, i - 1, draws, positions); // the earlier position draws first
                m = 1;
            }
            join_run(m, i, draws, positions);
            m++;
        } else if (m > 0) {
            reorder_run(x, index, i - m, m, draws, positions);
            m = 0;
        }
        prev_na = cur_na;
    }
    // A run that reaches the last element closes here.
    if (m > 0)
        reorder_run(x, index, len - m, m, draws, positions);

    if (seen) {
        PutRNGstate();
        R_chk_free(draws);
        R_chk_free(positions);
    }
}

} // namespace today

namespace {

using Events = std::vector<std::string>;

class TieOrder : public HostTest {
  protected:
    std::vector<double> x;
    std::vector<int> index;

    // Labels 1..n unless given: they come back permuted with the values.
    void run(std::vector<double> values, std::vector<int> labels = {}) {
        x = values;
        if (labels.empty())
            for (int k = 1; k <= static_cast<int>(x.size()); k++)
                labels.push_back(k);
        index = labels;
        int n = static_cast<int>(x.size());
        R_qv_tieorder(x.data(), index.data(), &n);
    }
};

TEST_F(TieOrder, RunOfFiveFollowsItsDraws) {
    host_script({0.5, 0.1, 0.9, 0.3, 0.7});
    run({2, 2, 2, 2, 2});
    EXPECT_EQ(index, (std::vector<int>{2, 4, 1, 5, 3}));
    EXPECT_EQ(x, (std::vector<double>{2, 2, 2, 2, 2}));
    EXPECT_EQ(host().events,
              (Events{"sort", "get", "calloc", "calloc", "unif", "unif", "unif", "unif",
                      "unif", "sort", "put", "free", "free"}));
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{5, 5}));
    EXPECT_EQ(host().calloc_sizes, (std::vector<std::size_t>{sizeof(double), sizeof(int)}));
    EXPECT_EQ(host().freed, (std::vector<int>{0, 1}));
}

// Two runs share one RNG bracket and one pair of buffers; the first run is
// reordered before the second takes its first draw.
TEST_F(TieOrder, TwoRunsDrawRunByRunInOneBracket) {
    host_script({0.1, 0.2, 0.8, 0.7});
    run({1, 1, 2, 2, 3});
    EXPECT_EQ(index, (std::vector<int>{1, 2, 4, 3, 5}));
    EXPECT_EQ(host().events,
              (Events{"sort", "get", "calloc", "calloc", "unif", "unif", "sort", "unif",
                      "unif", "sort", "put", "free", "free"}));
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{5, 5}));
}

// Runs not at the start of the vector, one at the end, and input that the
// sort has to rearrange first.  Labels are arbitrary integers, never used as
// positions (the sanitized build would catch that).
TEST_F(TieOrder, ValuesMoveWithTheirLabels) {
    host_script({0.9, 0.5, 0.1, 0.2, 0.3, 0.1});
    run({7, 1.000016, 1, 1.000008, 9, 3, 3, 3},
        {INT_MIN, -5, 1000000, 0, 42, INT_MAX, 17, -1});
    // Sorted: 1 (1000000), 1.000008 (0), 1.000016 (-5), 3 (INT_MAX), 3 (17),
    // 3 (-1), 7 (INT_MIN), 9 (42).  Runs: positions 0-2 and 3-5.
    EXPECT_EQ(x, (std::vector<double>{1.000016, 1.000008, 1, 3, 3, 3, 7, 9}));
    EXPECT_EQ(index, (std::vector<int>{-5, 0, 1000000, -1, INT_MAX, 17, INT_MIN, 42}));
    EXPECT_EQ(host().get_state, 1);
    EXPECT_EQ(host().put_state, 1);
    EXPECT_EQ(host().callocs, 2);
}

TEST_F(TieOrder, MissingValuesTieOnlyAsAdjacentNAs) {
    const double na = host_na(), nan = std::nan("");
    // All missing: the tolerance is NaN, yet NA pairs still tie; the NaN
    // splits them into two runs.
    host_script({0.6, 0.4, 0.3, 0.2, 0.1});
    run({na, na, nan, na, na, na});
    EXPECT_EQ(index, (std::vector<int>{2, 1, 3, 6, 5, 4}));
    EXPECT_EQ(host().draws, 5);
    EXPECT_EQ(host().get_state, 1);
    EXPECT_FALSE(R_IsNA(x[2])); // the NaN stayed between the runs
    for (double v : x)
        EXPECT_TRUE(std::isnan(v));
}

// Calls that meet no tie: only the host sort, nothing allocated, the RNG
// state never loaded.
TEST_F(TieOrder, NoTieOnlySorts) {
    const double na = host_na(), nan = std::nan(""), inf = INFINITY;
    const std::vector<std::vector<double>> cases = {
        {},
        {4},
        {3, 1, 2},
        {-1, 2, 2},              // negative minimum: equal numbers do not tie
        {-inf, 1, 1},            // the tolerance is -Inf
        {1, inf, inf},           // inf - inf is NaN
        {-inf, -inf},
        {1, na, nan, na},        // NaN separates the NAs
        {nan, nan},
        {0, 5e-324, 1e-300},     // zero minimum: only exact equality ties
        {100000, 100001.0000001},
    };
    for (const auto &c : cases) {
        host_reset();
        std::vector<double> expected = c;
        std::vector<int> expected_index(c.size());
        for (std::size_t k = 0; k < c.size(); k++)
            expected_index[k] = static_cast<int>(k) + 1;
        rsort_with_index(expected.data(), expected_index.data(), static_cast<int>(c.size()));
        host_reset();
        run(c);
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(host().events, (Events{"sort"}));
        EXPECT_EQ(index, expected_index);
        for (std::size_t k = 0; k < c.size(); k++)
            EXPECT_EQ(std::memcmp(&x[k], &expected[k], sizeof(double)), 0);
    }
}

TEST_F(TieOrder, NegativeLengthOnlySorts) {
    double v[2] = {2, 2};
    int labels[2] = {1, 2}, n = -3;
    R_qv_tieorder(v, labels, &n);
    EXPECT_EQ(host().events, (Events{"sort"}));
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[1], 2);
}

} // namespace

namespace {

// What a call did: its results and every host call but the sorts, which the
// fast paths replace.
struct Outcome {
    std::vector<double> x;
    std::vector<int> index;
    Events events;
    int draws;
};

Outcome outcome_of(void (*tieorder)(double *, int *, int *), const std::vector<double> &values,
                   const std::vector<int> &labels, const std::vector<double> &draws) {
    host_reset();
    host_script(draws);
    Outcome o{values, labels, {}, 0};
    int n = static_cast<int>(values.size());
    tieorder(o.x.data(), o.index.data(), &n);
    for (const std::string &e : host().events)
        if (e != "sort")
            o.events.push_back(e);
    o.draws = host().draws;
    host().script.clear();
    return o;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Inputs of every kind that decides a path: distinct keys with and without
// near-ties, sparse and dense equal keys, few and many NA and NaN,
// infinities, both zeros, negative and zero minima, one giant run, tight
// clusters.  Uniforms come on a 2^-32 grid,
// as R's do, so large vectors hold a few exact duplicates.
std::vector<double> input_of_kind(int kind, int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal;
    auto grid = [&] { return std::floor(unit(rng) * 4294967296.0) / 4294967296.0; };
    auto at = [&](int k) { return static_cast<std::size_t>(rng() % static_cast<unsigned>(k)); };
    const double na = host_na(), nan = std::nan(""), inf = INFINITY;
    std::vector<double> x(n);
    for (double &v : x) {
        switch (kind) {
        case 0: v = normal(rng); break;                     // distinct, negative minimum
        case 1: v = 1 + std::fabs(normal(rng)); break;      // distinct, near-tie runs
        case 2: v = grid(); break;                          // a few exact duplicates
        case 3: v = 1 + grid(); break;                      // duplicates and long runs
        case 4: v = 1 + at(n) * 1e-7; break;                // one giant run, duplicates
        case 5: v = std::round(normal(rng) * 30); break;    // dense duplicates
        case 6: v = 5 + grid(); break;                      // NA and NaN added below
        case 7: v = std::fabs(normal(rng)); break;          // zeros added below
        case 8: v = normal(rng) * 1e300; break;             // infinities added below
        case 9: v = 2.5; break;                             // all equal
        case 10: v = unit(rng) < 0.05 ? na : grid(); break; // many NAs
        default: v = (rng() % 2 ? 1 : 4) + at(1 << 30) * 0x1p-50; break; // two clusters
        }
    }
    switch (kind) {
    case 6: {
        const double missing[] = {na, nan, na, na, nan};
        const int count = n < 1000 ? 1 : n < 10000 ? 5 : 20;
        for (int k = 0; k < count; k++)
            x[at(n)] = missing[k % 5];
        break;
    }
    case 7:
        for (int k = 0; k < 3; k++)
            x[at(n)] = k % 2 ? -0.0 : 0.0;
        break;
    case 8:
        for (int k = 0; k < 4; k++)
            x[at(n)] = k % 2 ? -inf : inf;
        break;
    }
    return x;
}

// Draws on a coarse grid make long runs meet equal draws too.
std::vector<double> draws_for(int n, bool coarse, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> u(n);
    for (double &v : u)
        v = coarse ? (std::floor(unit(rng) * 4096) + 0.5) / 4096 : unit(rng);
    return u;
}

} // namespace

TEST_F(TieOrder, EqualsTodaysRoutineOnEveryKindOfInput) {
    std::mt19937_64 rng(2024);
    for (int kind = 0; kind <= 11; kind++)
        for (int n : {600, 4000, 40000}) {
            std::vector<double> values = input_of_kind(kind, n, rng);
            std::vector<int> labels(n);
            for (int k = 0; k < n; k++) // counting up, as R passes them, or scattered
                labels[k] = n % 3 ? k + 1 : static_cast<int>(rng() % 1000003) - 500000;
            std::vector<double> draws = draws_for(n, kind % 2 == 1, rng);
            Outcome want = outcome_of(today::tieorder, values, labels, draws);
            Outcome got = outcome_of(R_qv_tieorder, values, labels, draws);
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", n " << n);
            EXPECT_TRUE(same_bits(got.x, want.x));
            EXPECT_EQ(got.index, want.index);
            EXPECT_EQ(got.events, want.events);
            EXPECT_EQ(got.draws, want.draws);
        }
}

// Distinct keys: one sorted order exists, so the host's sort is not called.
TEST_F(TieOrder, DistinctKeysNeedNoHostSort) {
    std::vector<double> values(1000);
    for (int k = 0; k < 1000; k++)
        values[k] = -(k * 7919 % 1000) - 0.5;
    run(values);
    EXPECT_TRUE(host().events.empty());
    for (int k = 0; k < 1000; k++)
        EXPECT_EQ(x[k], -999.5 + k);
}

// Ctrl-C while sorting: the scratch is freed and x and index are left as
// they came, before R takes over; distinct keys go by the radix sort, dense
// equal keys by the host's passes.
TEST_F(TieOrder, InterruptDuringTheSortLeavesTheInputUntouched) {
    std::mt19937_64 rng(7);
    const int n = 1 << 20;
    for (int kind : {0, 5}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        host_reset();
        std::vector<double> values = input_of_kind(kind, n, rng);
        std::vector<int> labels(n);
        for (int k = 0; k < n; k++)
            labels[k] = k + 1;
        x = values;
        index = labels;
        int len = n;
        host_interrupt_at(0);
        EXPECT_THROW(R_qv_tieorder(x.data(), index.data(), &len), HostInterrupt);
        EXPECT_TRUE(same_bits(x, values));
        EXPECT_EQ(index, labels);
        EXPECT_EQ(host().events, (Events{"interrupt"}));
    }
}

// ---- The .Call face behind tie_order() ---------------------------------------

namespace {

// What the face returned and did, but for the vectors it made ("alloc").
struct FaceOutcome {
    std::vector<int> order;
    Events events;
};

SEXP doubles(const std::vector<double> &values) {
    SEXP x = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size()));
    std::copy(values.begin(), values.end(), REAL(x));
    return x;
}

// What the face did with x: its order and every host call but the sorts and
// the vectors made.  `tolerance` < 0 stands for the default rule (NULL).
FaceOutcome face_outcome(SEXP x, double tolerance = -1) {
    SEXP order = R_qv_tie_order(x, tolerance < 0 ? R_NilValue : Rf_ScalarReal(tolerance),
                                Rf_ScalarLogical(0));
    FaceOutcome o{std::vector<int>(INTEGER(order), INTEGER(order) + XLENGTH(order)), {}};
    for (const std::string &e : host().events)
        if (e != "alloc" && e != "sort")
            o.events.push_back(e);
    host().script.clear();
    return o;
}

// The same on a fresh host record, after scripting `draws`.
FaceOutcome face_outcome(const std::vector<double> &values, const std::vector<double> &draws,
                         double tolerance = -1) {
    host_reset();
    host_script(draws);
    return face_outcome(doubles(values), tolerance);
}

// The events of a call without its host scratch, which the face never takes.
Events without_scratch(const Events &events) {
    Events kept;
    for (const std::string &e : events)
        if (e != "calloc" && e != "free")
            kept.push_back(e);
    return kept;
}

} // namespace

// Same order and the same draws as the entry point, and no host scratch:
// the face's buffers are its own, sized by the longest run.
TEST_F(TieOrder, FaceEqualsTheEntryPointOnEveryKindOfInput) {
    std::mt19937_64 rng(99);
    for (int kind = 0; kind <= 11; kind++)
        for (int n : {1, 2, 600, 40000}) {
            const std::vector<double> values = input_of_kind(kind, n, rng);
            std::vector<int> labels(n);
            for (int k = 0; k < n; k++)
                labels[k] = k + 1;
            const std::vector<double> draws = draws_for(n, kind % 2 == 1, rng);
            Outcome want = outcome_of(today::tieorder, values, labels, draws);
            FaceOutcome got = face_outcome(values, draws);
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", n " << n);
            EXPECT_EQ(got.order, want.index);
            EXPECT_EQ(got.events, without_scratch(want.events));
        }
}

// An absolute tolerance: neighbours within it tie, equal values always
// (infinities too), missing values as under the default rule.
TEST_F(TieOrder, FaceTakesAnAbsoluteTolerance) {
    const double na = host_na(), nan = std::nan(""), inf = INFINITY;
    struct Case {
        std::vector<double> x;
        double tolerance;
        std::vector<double> draws;
        std::vector<int> order;
    } cases[] = {
        {{-1, -1, 5, 5, na}, 0, {0.9, 0.1, 0.2, 0.8}, {2, 1, 3, 4, 5}},
        {{inf, inf, -inf, -inf, 1}, 0, {0.2, 0.1, 0.3, 0.4}, {4, 3, 5, 1, 2}},
        {{-0.0, 0, 1}, 0, {0.6, 0.5}, {2, 1, 3}},
        {{10.75, 10, 10.5, 12}, 0.5, {0.3, 0.2, 0.1}, {1, 3, 2, 4}},
        {{10.75, 10, 10.5, 12}, 0.25, {0.9, 0.1}, {2, 1, 3, 4}},
        {{2, 1, 3}, inf, {0.5, 0.7, 0.1}, {3, 2, 1}},
        {{na, 4, nan, na}, 0, {}, {2, 1, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x));
        FaceOutcome got = face_outcome(c.x, c.draws, c.tolerance);
        EXPECT_EQ(got.order, c.order);
        EXPECT_EQ(host().draws, static_cast<int>(c.draws.size()));
        EXPECT_EQ(host().get_state, c.draws.empty() ? 0 : 1);
    }
}

// Integer and logical values are read as doubles, NA as NA.
TEST_F(TieOrder, FaceReadsIntegersAndLogicals) {
    for (SEXPTYPE type : {INTSXP, LGLSXP}) {
        host_reset();
        host_script({0.7, 0.2, 0.1, 0.3});
        SEXP x = Rf_allocVector(type, 5);
        const int values[] = {1, NA_INTEGER, 0, 1, NA_INTEGER};
        std::copy(values, values + 5, type == INTSXP ? INTEGER(x) : LOGICAL(x));
        // 0 ties nothing but equal values: the 1s, then the NAs.
        FaceOutcome got = face_outcome(x);
        EXPECT_EQ(got.order, (std::vector<int>{3, 4, 1, 2, 5}));
    }
}

namespace {

// A run of 2^20 equal values, ordered by the .Call face or the entry point;
// the draws must be scripted.
const int LONG_RUN = 1 << 20;

void order_long_run(bool face) {
    if (face) {
        R_qv_tie_order(doubles(std::vector<double>(LONG_RUN, 2.5)), R_NilValue,
                       Rf_ScalarLogical(0));
        return;
    }
    std::vector<double> values(LONG_RUN, 2.5);
    std::vector<int> labels(LONG_RUN);
    int n = LONG_RUN;
    R_qv_tieorder(values.data(), labels.data(), &n);
}

// The last poll of the call, which comes as the run's reordering ends.
int last_poll(bool face, const std::vector<double> &draws) {
    host_reset();
    host_script(draws);
    order_long_run(face);
    host().script.clear();
    return host().interrupt_checks - 1;
}

} // namespace

// Ctrl-C while a long run is reordered: as R jumps, the stream is stored back
// and every block freed.
TEST_F(TieOrder, InterruptWhileReorderingARunReleasesEverything) {
    std::mt19937_64 rng(5);
    const std::vector<double> draws = draws_for(LONG_RUN, false, rng);
    for (bool face : {false, true}) {
        SCOPED_TRACE(face ? "the .Call face" : "the entry point");
        const int check = last_poll(face, draws);
        host_reset();
        host_script(draws);
        host_interrupt_at(check);
        EXPECT_THROW(order_long_run(face), HostInterrupt);
        host().script.clear();
        EXPECT_EQ(host().draws, LONG_RUN); // the run had drawn
        Events tail;
        for (const std::string &e : host().events)
            if (e != "alloc" && e != "unif")
                tail.push_back(e);
        Events want = face ? Events{"get", "interrupt", "put"}
                           : Events{"get", "calloc", "calloc", "interrupt", "put", "free", "free"};
        EXPECT_EQ(tail, want);
    }
}

// A handler that resumes gets the order it would have got without Ctrl-C.
TEST_F(TieOrder, AResumedInterruptWhileReorderingFinishesTheOrder) {
    std::mt19937_64 rng(6);
    const std::vector<double> draws = draws_for(LONG_RUN, true, rng);
    const int check = last_poll(true, draws);
    const FaceOutcome want = face_outcome(std::vector<double>(LONG_RUN, 2.5), draws);
    host_reset();
    host_script(draws);
    host_interrupt_at(check);
    host().resume_interrupts = true;
    SEXP order = R_qv_tie_order(doubles(std::vector<double>(LONG_RUN, 2.5)), R_NilValue,
                                Rf_ScalarLogical(0));
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(std::vector<int>(INTEGER(order), INTEGER(order) + LONG_RUN), want.order);
    EXPECT_EQ(host().draws, LONG_RUN);
    EXPECT_EQ(host().get_state, 1);
    EXPECT_EQ(host().put_state, 1);
}
