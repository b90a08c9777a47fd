// The successors and positions of partitions, compositions and the
// constrained search, as free functions: walking by successors meets every
// column that unranking gives, in order, ranking inverts unranking, and the
// columns are those of a brute-force reference.
#include <cstdint>
#include <vector>

#include "enumeration/compositions.h"
#include "enumeration/constraint.h"
#include "enumeration/constraint_build.h"
#include "enumeration/partitions.h"
#include "host.h"

namespace {

using Columns = std::vector<std::vector<int>>;

// Every k-sequence of values 0..n summing to n, in lexicographic order,
// that `keep` accepts.
template <class Keep> Columns brute(int n, int k, Keep keep) {
    // Counts like an odometer through all (n + 1)^k sequences, 100000 for n = 9 and k = 5, with
    // the last place turning fastest. That gives lexicographic order, so a column's index in the
    // result is the rank expected of it.
    Columns out;
    std::vector<int> a(static_cast<std::size_t>(k), 0);
    for (;;) {
        int sum = 0;
        for (int v : a)
            sum += v;
        if (sum == n && keep(a))
            out.push_back(a);
        // The carry: trailing places that hold n go back to 0 and the next place to the left goes
        // up by one, so with n = 2 {0, 1, 2} is followed by {0, 2, 0}. When every place holds n, i
        // ends at -1 and the enumeration is over.
        int i = k - 1;
        while (i >= 0 && a[static_cast<std::size_t>(i)] == n)
            a[static_cast<std::size_t>(i--)] = 0;
        if (i < 0)
            return out;
        a[static_cast<std::size_t>(i)]++;
    }
}

// Parts must not decrease from left to right. Distinctness binds positive parts only, so {0, 0, 3}
// passes when zeros are allowed. The sum is not looked at here because brute has checked it.
bool is_partition(const std::vector<int> &a, bool zeros, bool distinct) {
    for (std::size_t i = 0; i < a.size(); i++) {
        if (!zeros && a[i] == 0)
            return false;
        if (i > 0 && (a[i] < a[i - 1] || (distinct && a[i] == a[i - 1] && a[i] > 0)))
            return false;
    }
    return true;
}

} // namespace

class Partitions : public HostTest {};

TEST_F(Partitions, SuccessorsUnrankingAndRankingMeetTheReference) {
    for (int n = 0; n <= 9; n++)
        for (int k = 1; k <= 5; k++)
            for (bool zeros : {false, true})
                for (bool distinct : {false, true}) {
                    host_reset();
                    const PartitionShape shape{n, k, zeros, distinct};
                    const Columns want = brute(n, k, [&](const std::vector<int> &a) {
                        return is_partition(a, zeros, distinct);
                    });
                    // The table is a view of cells, so cells must be filled before the first
                    // count, unranking or ranking and must outlive t.
                    std::vector<std::uint64_t> cells(partition_table_cells(shape));
                    fill_partition_table(shape, cells.data());
                    const PartitionTable t{cells.data(), n};
                    ASSERT_EQ(partition_count(shape, t), want.size());
                    std::vector<int> a(static_cast<std::size_t>(k)), b(a);
                    bool held = partition_first(shape, a.data());
                    // At each r, a has been reached by successors alone and b by unranking alone,
                    // so neither can hide an error in the other. Ranking must then take a back to
                    // r.
                    for (std::size_t r = 0; r < want.size(); r++) {
                        ASSERT_TRUE(held);
                        ASSERT_EQ(a, want[r]) << n << " " << k << " " << zeros << distinct;
                        partition_unrank(shape, t, r, b.data());
                        ASSERT_EQ(b, want[r]);
                        std::uint64_t rank = 0;
                        ASSERT_TRUE(partition_rank(shape, t, a.data(), &rank));
                        ASSERT_EQ(rank, r);
                        held = partition_next(shape, a.data());
                    }
                    // After the last column the successor must report the end. Some shapes have no
                    // column, such as n = 1 in two nonzero parts; for those only the count of 0 is
                    // checked, not what partition_first returned.
                    ASSERT_FALSE(held && !want.empty());
                }
}

TEST_F(Partitions, CompositionsFromAnySetOfParts) {
    // Runs without gaps, with and without zero, then sets with gaps, then a single part. Each is
    // listed in ascending order, which the test for a run below relies on.
    const std::vector<std::vector<int>> sets = {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                {1, 3, 4}, {0, 2, 5}, {2}};
    for (int n = 0; n <= 8; n++)
        for (int k = 1; k <= 4; k++)
            for (const std::vector<int> &set : sets) {
                host_reset();
                // index turns a value into its place in part, or -1 if it is not a part. For n = 6
                // and {1, 3, 4}, values 1, 3 and 4 map to 0, 1 and 2.
                std::vector<int> part, index(static_cast<std::size_t>(n) + 1, -1);
                // A part above n cannot occur in a sum of n, and its value would also fall outside
                // index.
                for (int v : set)
                    if (v <= n) {
                        index[static_cast<std::size_t>(v)] = static_cast<int>(part.size());
                        part.push_back(v);
                    }
                // {2} with n = 1 leaves no part at all, and front() and back() below need at least
                // one.
                if (part.empty())
                    continue;
                // True when the parts are consecutive: {0, 1, 2, 3} gives 3 == 3, {1, 3, 4} gives
                // 3 against 2. Dropping parts above n can turn a set with gaps into a run, as {0,
                // 2, 5} becomes {0} for n = 1.
                const bool run = part.back() - part.front() == static_cast<int>(part.size()) - 1;
                std::vector<std::uint64_t> ways(composition_table_cells(n, k));
                const CompositionTable t{n, k, static_cast<int>(part.size()), part.data(),
                                         index.data(), ways.data(), run};
                // t already points at ways, so the same buffer is filled through the second
                // argument, before anything counts or ranks with it.
                fill_composition_table(t, ways.data());
                const Columns want = brute(n, k, [&](const std::vector<int> &a) {
                    for (int v : a)
                        if (index[static_cast<std::size_t>(v)] < 0)
                            return false;
                    return true;
                });
                ASSERT_EQ(composition_count(t), want.size());
                std::vector<int> a(static_cast<std::size_t>(k)), b(a);
                bool held = composition_first(t, a.data());
                for (std::size_t r = 0; r < want.size(); r++) {
                    ASSERT_TRUE(held);
                    ASSERT_EQ(a, want[r]);
                    composition_unrank(t, r, b.data());
                    ASSERT_EQ(b, want[r]);
                    std::uint64_t rank = 0;
                    ASSERT_TRUE(composition_rank(t, a.data(), &rank));
                    ASSERT_EQ(rank, r);
                    held = composition_next(t, a.data());
                }
                ASSERT_FALSE(held && !want.empty());
            }
}

// The search's successor, count, unranking and ranking agree on a sum in a
// range over items with ties, a zero and negatives, as combinations and as
// sequences.
TEST_F(Partitions, ConstrainedSearchAgreesWithItself) {
    // Sorted whole values: the fast paths by value and by pairs.
    const std::vector<double> values = {-2, 0, 1, 1, 3, 4};
    const std::vector<int> copies = {1, 2, 1, 1, 2, 1}, labels = {1, 2, 3, 4, 5, 6};
    for (bool ordered : {false, true})
        for (int k = 1; k <= 4; k++) {
            host_reset();
            const SearchItems items{6, values.data(), copies.data(), labels.data()};
            // Sums from 0 up to but not including 4 are accepted, as the check inside the walk
            // spells out.
            const SearchBuild b =
                build_search(items, k, ordered, ConstraintFun::sum, Accept{0, 4, false, true});
            const Search &s = b.search;
            SearchState st = search_state(s);
            Columns walked;
            for (bool held = search_first(s, st, 0, k); held; held = search_next(s, st, 0, k)) {
                // Positions are kept rather than values, so columns that differ only in which of
                // two tied items they use still compare as different.
                walked.emplace_back(st.pos, st.pos + k);
                double sum = 0;
                for (int r = 0; r < k; r++)
                    sum += s.value[st.pos[r]];
                ASSERT_TRUE(sum >= 0 && sum < 4);
            }
            // The fast successor walks the same columns.
            search_reset(s, st);
            std::size_t met = 0;
            for (bool held = search_first(s, st, 0, k); held; held = search_successor(s, st, 0)) {
                // Guards the subscript on the next line should the fast successor give too many
                // columns; the comparison after the loop catches too few.
                ASSERT_LT(met, walked.size());
                ASSERT_EQ(std::vector<int>(st.pos, st.pos + k), walked[met++]);
            }
            ASSERT_EQ(met, walked.size());
            search_reset(s, st);
            ASSERT_EQ(search_count(s, st, 0), walked.size());
            for (std::size_t r = 0; r < walked.size(); r++) {
                search_reset(s, st);
                ASSERT_TRUE(search_unrank(s, st, 0, r));
                ASSERT_EQ(std::vector<int>(st.pos, st.pos + k), walked[r]);
                std::uint64_t rank = 0;
                search_reset(s, st);
                // The column is read from walked, not from st.pos, because the state has just been
                // reset.
                ASSERT_TRUE(search_rank(s, st, walked[r].data(), &rank));
                ASSERT_EQ(rank, r);
            }
        }
}
