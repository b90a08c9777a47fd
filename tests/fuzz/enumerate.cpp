// The enumeration entry points, one fuzz target each: FUZZ_FAMILY picks the
// entry point (see CMakeLists.txt).  Sizes are the R layer's (n and k from 0,
// k > n included) up to a result of MAX_ELEMENTS integers.
//
// The call must write exactly k * count integers, every one an item, in the
// family's order, and nothing before or after them: `out` sits between two
// guard zones inside one exactly sized block.  An interrupted call leaves
// `out` untouched or complete.
#include <algorithm>
#include <climits>

#include "enumeration/enumeration.h"
#include "fuzz.h"

namespace {

const int MAX_N = 20;
const int MAX_K = 20;
const std::uint64_t MAX_ELEMENTS = 1 << 14;
const std::size_t GUARD = 64;
const int SENTINEL = -0x5A5A5A5B; // no item: tells unwritten elements apart

// Counts, exact up to MAX_ELEMENTS and some number above it otherwise.
std::uint64_t capped_choose(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    k = std::min(k, n - k);
    std::uint64_t count = 1; // choose(n - k + i, i) after step i: exact
    for (int i = 1; i <= k && count <= MAX_ELEMENTS; i++)
        count = count * (n - k + i) / i;
    return count;
}

std::uint64_t capped_falling(int n, int k) {
    std::uint64_t count = 1;
    for (int i = 0; i < k && count <= MAX_ELEMENTS; i++)
        count *= n - i;
    return count;
}

std::uint64_t capped_power(int n, int k) {
    std::uint64_t count = 1;
    for (int i = 0; i < k && count <= MAX_ELEMENTS; i++)
        count *= n;
    return count;
}

const int *column(const int *out, int k, std::uint64_t c) { return out + c * k; }

// Colexicographic comparison: the last row decides first.
bool colex_less(const int *a, const int *b, int k) {
    for (int r = k - 1; r >= 0; r--)
        if (a[r] != b[r])
            return a[r] < b[r];
    return false;
}

// Strictly decreasing colexicographic order of sorted columns: with the
// right count, that is every combination once.
void check_combinations(const int *out, int k, std::uint64_t count, bool repeats) {
    for (std::uint64_t c = 0; c < count; c++) {
        const int *col = column(out, k, c);
        for (int r = 1; r < k; r++)
            require(repeats ? col[r - 1] <= col[r] : col[r - 1] < col[r],
                    "a combination's items are not in ascending order");
        if (c > 0)
            require(colex_less(col, column(out, k, c - 1), k),
                    "columns not in decreasing colexicographic order");
    }
}

// Column c holds the base-n digits of n^k - 1 - c, row 0 the lowest.
void check_count_down(const int *out, int n, int k, std::uint64_t count) {
    for (std::uint64_t c = 0; c < count; c++) {
        std::uint64_t value = count - 1 - c;
        for (int r = 0; r < k; r++, value /= n)
            require(column(out, k, c)[r] == static_cast<int>(value % n),
                    "a column is not the next number of the count-down");
    }
}

// Distinct items in every column, every column once, and row 0 running
// through 0 .. n-1 in blocks of equal length.
void check_exchanges(const int *out, int n, int k, std::uint64_t count) {
    if (count == 0)
        return;
    std::vector<std::vector<int>> columns;
    const std::uint64_t block = count / n;
    for (std::uint64_t c = 0; c < count; c++) {
        std::vector<int> col(column(out, k, c), column(out, k, c) + k);
        require(col[0] == static_cast<int>(c / block), "row 0 does not head its block");
        std::vector<int> items = col;
        std::sort(items.begin(), items.end());
        require(std::adjacent_find(items.begin(), items.end()) == items.end(),
                "an item repeats within a sequence");
        columns.push_back(std::move(col));
    }
    std::sort(columns.begin(), columns.end());
    require(std::adjacent_find(columns.begin(), columns.end()) == columns.end(),
            "a sequence is listed twice");
}

struct Family {
    void (*entry)(int *out, int *n, int *k);
    std::uint64_t (*count)(int n, int k);
    void (*check)(const int *out, int n, int k, std::uint64_t count);
};

const Family families[] = {
    {R_qv_combination_noreplace,
     [](int n, int k) { return k >= 1 ? capped_choose(n, k) : 0; },
     [](const int *out, int, int k, std::uint64_t count) {
         check_combinations(out, k, count, false);
     }},
    {R_qv_combination_replace,
     [](int n, int k) { return n >= 1 && k >= 1 ? capped_choose(n + k - 1, k) : 0; },
     [](const int *out, int, int k, std::uint64_t count) {
         check_combinations(out, k, count, true);
     }},
    {R_qv_permutation_noreplace,
     [](int n, int k) { return k >= 1 && k <= n ? capped_falling(n, k) : 0; },
     check_exchanges},
    {R_qv_permutation_replace,
     [](int n, int k) { return n >= 1 && k >= 1 ? capped_power(n, k) : 0; },
     check_count_down},
};

const Family &family = families[FUZZ_FAMILY];

bool all_items(const int *out, std::uint64_t elements, int n) {
    return std::all_of(out, out + elements, [n](int v) { return v >= 0 && v < n; });
}

bool untouched(const int *out, std::uint64_t elements) {
    return std::all_of(out, out + elements, [](int v) { return v == SENTINEL; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    int n = in.ConsumeIntegralInRange(0, MAX_N);
    int k = in.ConsumeIntegralInRange(0, MAX_K);
    while (k * family.count(n, k) > MAX_ELEMENTS)
        n > k ? n-- : k--;
    const std::uint64_t count = family.count(n, k);
    const std::uint64_t elements = count * k;

    begin_call(in);
    auto block = exact_vector<int>(GUARD + elements + GUARD);
    std::fill(block.get(), block.get() + GUARD + elements + GUARD, SENTINEL);
    int *out = block.get() + GUARD;
    int n_arg = n, k_arg = k;
    const Outcome outcome = run_call([&] { family.entry(out, &n_arg, &k_arg); });

    require(outcome != Outcome::refused, "a valid call was refused");
    require(n_arg == n && k_arg == k, "n or k was written");
    require(untouched(block.get(), GUARD) && untouched(out + elements, GUARD),
            "written outside the k * count elements of out");
    if (outcome == Outcome::interrupted && untouched(out, elements))
        return 0;
    require(all_items(out, elements, n),
            outcome == Outcome::interrupted ? "interrupted with out half-written"
                                            : "an element of out is not an item");
    family.check(out, n, k, count);
    return 0;
}
