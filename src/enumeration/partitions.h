// Integer partitions of n as columns of k rows, parts non-decreasing down
// the column, listed in lexicographic order: into exactly k parts, or into
// at most k (the column filled with leading zeros), the non-zero parts
// distinct or not.  A partition with parts from a given set is a
// constrained search instead (constraint.h, a sum equal to n).
//
// The interface, free functions over a column `a` of k ints:
//   partition_first(shape, a)        the first column, false if none;
//   partition_next(shape, a)         its successor in place, false after
//                                    the last (O(k) at worst);
//   partition_unrank(shape, t, r, a) the column at 0-based position r;
//   partition_rank(shape, t, a, &r)  the position of a, false if a is not
//                                    a column of the listing.
// Positions come from the table `t` of partitions of r into at most m
// parts (partition_table), exact up to kCountCap.
#ifndef QUORVEL_PARTITIONS_H
#define QUORVEL_PARTITIONS_H

#include <cstddef>
#include <cstdint>

struct PartitionShape {
    int n, k;
    bool zeros;    // at most k parts: zeros first fill the column
    bool distinct; // the non-zero parts all differ
};

// at_most[m * (n + 1) + r]: partitions of r into at most m parts, m <= k,
// capped at kCountCap + 1.
struct PartitionTable {
    const std::uint64_t *at_most;
    int n;
};

std::size_t partition_table_cells(const PartitionShape &shape);
void fill_partition_table(const PartitionShape &shape, std::uint64_t *cells);

std::uint64_t partition_count(const PartitionShape &shape, const PartitionTable &t);
bool partition_first(const PartitionShape &shape, int *a);
bool partition_next(const PartitionShape &shape, int *a);
void partition_unrank(const PartitionShape &shape, const PartitionTable &t, std::uint64_t rank,
                      int *a);
bool partition_rank(const PartitionShape &shape, const PartitionTable &t, const int *a,
                    std::uint64_t *rank);

#endif
