// The capacity kernel: least totals against brute force over every choice
// of columns for each row, the most pairs when not every demand can be met,
// its potentials' conditions, and stopping.
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "assignment/capacity.h"
#include "host.h"

namespace {

using Capacity = HostTest;

struct instance {
    int n, m;
    std::vector<int> start, column, demand, capacity;
    std::vector<double> cost;
    capacity_problem problem() const {
        return {n, m, start.data(), column.data(), cost.data(), demand.data(), capacity.data()};
    }
};

// A random n x m problem with about a fifth of the pairs absent.
instance random_instance(std::mt19937 &rng, int n, int m) {
    instance x{n, m, {0}, {}, {}, {}, {}};
    std::uniform_int_distribution<int> cost(0, 9), coin(0, 4), demand(0, 2), capacity(0, 3);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < m; j++) {
            if (coin(rng) == 0)
                continue;
            x.column.push_back(j);
            x.cost.push_back(cost(rng));
        }
        x.start.push_back(int(x.column.size()));
        x.demand.push_back(demand(rng));
    }
    for (int j = 0; j < m; j++)
        x.capacity.push_back(capacity(rng));
    return x;
}

// The most pairs that can be made and, among the choices that make them,
// the least total: every subset of each row's arcs, by brute force.
std::pair<long long, double> brute(const instance &x) {
    std::pair<long long, double> best{-1, 0};
    std::vector<int> load(x.m, 0);
    std::function<void(int, long long, double)> walk = [&](int i, long long made, double total) {
        if (i == x.n) {
            if (made > best.first || (made == best.first && total < best.second))
                best = {made, total};
            return;
        }
        const int first = x.start[i], degree = x.start[i + 1] - first;
        for (int mask = 0; mask < (1 << degree); mask++) {
            if (__builtin_popcount(mask) > x.demand[i])
                continue;
            bool fits = true;
            double sum = 0;
            for (int d = 0; d < degree; d++)
                if (mask >> d & 1) {
                    fits &= ++load[x.column[first + d]] <= x.capacity[x.column[first + d]];
                    sum += x.cost[first + d];
                }
            if (fits)
                walk(i + 1, made + __builtin_popcount(mask), total + sum);
            for (int d = 0; d < degree; d++)
                if (mask >> d & 1)
                    load[x.column[first + d]]--;
        }
    };
    walk(0, 0, 0.0);
    return best;
}

struct solved {
    long long made;
    double total;
    std::vector<int> used;
    std::vector<double> doubles;
};

solved solve(const instance &x, bool (*stop)(void *) = nullptr) {
    const capacity_problem p = x.problem();
    solved out{0, 0, std::vector<int>(std::max<std::size_t>(x.cost.size(), 1)),
               std::vector<double>(capacity_work_doubles(x.n, x.m))};
    std::vector<int> ints(capacity_work_ints(p));
    out.made = capacity_solve(p, out.used.data(), out.doubles.data(), ints.data(), stop, nullptr);
    for (std::size_t k = 0; k < x.cost.size(); k++)
        out.total += out.used[k] * x.cost[k];
    return out;
}

TEST_F(Capacity, MatchesBruteForceOnTheMostPairsAndTheLeastTotal) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 400; trial++) {
        const instance x = random_instance(rng, 1 + trial % 4, 1 + trial / 4 % 4);
        const auto expected = brute(x);
        const solved got = solve(x);
        ASSERT_EQ(got.made, expected.first) << "trial " << trial;
        // Optimal for the pairs each row got; the brute force's least total
        // for the most pairs can spread them otherwise only when some
        // demand is unmet.
        long long wanted = 0;
        for (int d : x.demand)
            wanted += d;
        if (got.made == wanted) {
            ASSERT_EQ(got.total, expected.second) << "trial " << trial;
        }
        const double *u = got.doubles.data(), *v = u + x.n;
        for (int i = 0; i < x.n; i++) {
            for (int k = x.start[i]; k < x.start[i + 1]; k++) {
                const double reduced = x.cost[k] - u[i] - v[x.column[k]];
                EXPECT_TRUE(got.used[k] ? reduced <= 0 : reduced >= 0) << "trial " << trial;
            }
        }
        for (int j = 0; j < x.m; j++) {
            EXPECT_LE(v[j], 0.0);
        }
    }
}

bool stop_at_once(void *) { return true; }

TEST_F(Capacity, StopsWhenAsked) {
    std::mt19937 rng(1);
    instance x{300, 100, {0}, {}, {}, std::vector<int>(100, 9), {}};
    std::uniform_real_distribution<double> cost(0, 1);
    for (int i = 0; i < 300; i++) {
        for (int j = 0; j < 100; j++) {
            x.column.push_back(j);
            x.cost.push_back(cost(rng));
        }
        x.start.push_back(int(x.column.size()));
        x.demand.push_back(3);
    }
    EXPECT_EQ(solve(x, stop_at_once).made, -1);
    EXPECT_EQ(solve(x).made, 900);
}

} // namespace
