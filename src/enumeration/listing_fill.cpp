// The engine that fills a listing's result, on R's thread and a crew of
// worker threads that never call R: the columns from a given position, or
// at given positions, are written chunk by chunk by the kernels, each chunk
// starting by unranking its first column, so no column before it is
// walked.  Columns go straight into the result when it holds them as the
// kernels write them, else through a small tile per thread (as the
// result's rows, or mirrored); columns too long for a chunk are written by
// blocks of rows.  Scratch comes from R_alloc, so R reclaims it whatever
// happens.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "crew.h"
#include "kernels.h"
#include "../host/interrupt.h"
#include "kernel_rows.h"
#include "listing_fill.h"
#include "multiset.h"
#include "unrank.h"

using std::size_t;
using std::uint64_t;

namespace {

// Elements per chunk: the R thread polls for Ctrl-C between its chunks, and
// a slice or a thread starts each chunk by unranking its first column.
constexpr size_t kChunkElements = size_t(1) << 20;
// Several threads share a listing in at least four chunks each, none
// smaller than this: a thread's start costs about as much as filling it.
constexpr size_t kLeastChunkElements = size_t(1) << 15;
// Positions given one by one are each unranked, so their chunks are
// shorter (kIndexChunkColumns at most).
constexpr size_t kLeastIndexChunkColumns = size_t(1) << 9;
// A column of more rows than this is written by blocks of rows on the R
// thread, which polls between them.
constexpr size_t kLongColumnRows = kChunkElements;
// Listings of distinct items from at most this many keep the exchange's
// pool (this many ints per thread); beyond, runs of the last row are long
// and written without one.
constexpr int kPoolItems = 1 << 12;
// Columns on their way to a result they are not written straight into (as
// its rows, or mirrored) pass through a tile of this many ints per thread,
// or one column when that is longer: small enough to stay in the core's
// cache, large enough that a tile's start is paid for.
constexpr size_t kTileElements = size_t(1) << 13;
// Lexicographic sequences of distinct items are written without a pool
// once the last row's runs are this long: their prefix, found again for
// each run, is then paid for, and a start costs no pool rotations.
constexpr int kLexicographicRunItems = 16;
// Results from this size on get the huge-page advice.
constexpr size_t kHugeAdviceBytes = size_t(1) << 22;

struct Job {
    Family family;
    Order order;
    int n, k;
    uint64_t count;       // columns of the whole listing
    uint64_t first;       // rank of the result's column 0, without `index`
    const double *index;  // 1-based positions of the result's columns, or null
    Binomials binomials;  // for combinations
    const MultisetJob *multiset; // for the listings of a multiset
    int *out;
    size_t ncols;         // columns of the listing in the result
    bool rows;            // each of them a row of `out`, not a column
    bool mirrored;        // stored with items i as n + 1 - i and rows reversed
    size_t chunk;         // columns per chunk
    size_t chunks;
};

// Combinations of n items are k-subsets of this many, see unrank.h.
uint64_t colex_items(Family family, int n, int k) {
    return static_cast<uint64_t>(n) + (family == Family::multisets ? k - 1 : 0);
}

bool lexicographic_kernel(const Job &job) {
    return job.order == Order::lexicographic &&
           lexicographic_by(job.family) == LexicographicBy::kernel;
}

bool pooled(const Job &job) {
    if (job.family != Family::distinct || job.k == 1 || job.n > kPoolItems)
        return false;
    return !lexicographic_kernel(job) || job.n - job.k + 1 < kLexicographicRunItems;
}

// Column `rank` into `column`.
void unrank_into(const Job &job, const ListingScratch &s, uint64_t rank, int *column) {
    const int n = job.n, k = job.k;
    switch (job.family) {
    case Family::subsets:
    case Family::multisets:
        unrank_colex(colex_items(job.family, n, k), k, job.count, rank, job.binomials,
                     colex_spread(job.family), 1, column);
        return;
    case Family::sequences:
        unrank_sequence(n, k, job.count, rank, 1, column);
        return;
    case Family::distinct:
        distinct_digits(n, k, rank, s.digits);
        if (lexicographic_kernel(job)) {
            int taken[kMaxDistinctRows];
            lexicographic_column(k, s.digits, 1, column, taken);
        } else {
            exchange_column(k, s.digits, 1, column);
        }
        return;
    case Family::submultisets:
        unrank_submultiset(job.multiset->set, job.multiset->table, rank, s.tuple, column);
        return;
    case Family::multiset_sequences:
        unrank_arrangement(job.multiset->set, rank, s.tuple, s.left, column, s.counts);
        return;
    }
}

// The kernels of every family but distinct items leave their state at the
// next column, so that another call goes on from there: `start_at` puts
// column `rank` in that state, `go_on` writes m columns from it.
bool goes_on(Family family) { return family != Family::distinct; }

void start_at(const Job &job, const ListingScratch &s, uint64_t rank) {
    if (!job.multiset)
        unrank_into(job, s, rank, s.tuple);
    else if (job.family == Family::submultisets)
        unrank_submultiset(job.multiset->set, job.multiset->table, rank, s.tuple, s.written);
    else
        unrank_arrangement(job.multiset->set, rank, s.tuple, s.left, s.written, s.counts);
}

void go_on(const Job &job, const ListingScratch &s, int *out, size_t m) {
    const MultisetJob *multiset = job.multiset;
    if (!multiset)
        count_down_columns(job.family, job.n, job.k, 1, s.tuple, out, m);
    else if (job.family == Family::submultisets)
        submultiset_columns(multiset->set, multiset->least, s.tuple, s.written, out, m);
    else
        arrangement_columns(multiset->set, s.tuple, s.left, s.written, out, m);
}

// Writes the m columns from `rank` on, in the listing's order (for a
// mirrored one, the library's): a single one straight from its rank, more
// from their first column on.
void fill_from(const Job &job, const ListingScratch &s, uint64_t rank, int *out, size_t m) {
    const int n = job.n, k = job.k;
    if (job.family == Family::distinct && k == 1) { // the items in ascending order
        for (size_t c = 0; c < m; c++)
            out[c] = static_cast<int>(rank + c) + 1;
        return;
    }
    if (m == 1 && !job.multiset) {
        unrank_into(job, s, rank, out);
        return;
    }
    if (goes_on(job.family)) {
        start_at(job, s, rank);
        go_on(job, s, out, m);
        return;
    }
    distinct_digits(n, k, rank, s.digits);
    if (lexicographic_kernel(job)) {
        if (s.pool)
            lexicographic_columns(s.pool, s.tuple, n, k, s.digits, out, m);
        else
            lexicographic_runs(n, k, s.digits, 1, out, m);
    } else if (s.pool) {
        exchange_columns(s.pool, s.tuple, n, k, s.digits, out, m);
    } else {
        exchange_runs(n, k, s.digits, 1, out, m);
    }
}

// Stores the m columns of the listing in `tile` as the result's columns
// (or rows) c .. c+m-1, mirrored when the job is.  K fixes k as for the
// kernels (kernel_rows.h), and the loop over a column's rows is unrolled
// (a third off the store, measured), so that they move through registers.
template <int K>
void store_tile(const Job &job, const int *tile, size_t c, size_t m) {
    const size_t k = K ? static_cast<size_t>(K) : static_cast<size_t>(job.k);
    const int top = job.n + 1;
    if (!job.rows) { // mirrored columns
        int *out = job.out + c * k;
        for (size_t j = 0; j < m; j++, tile += k, out += k)
#pragma GCC unroll 12
            for (size_t r = 0; r < k; r++)
                out[r] = top - tile[k - 1 - r];
        return;
    }
    int *out = job.out + c;
    const size_t stride = job.ncols;
    if (job.mirrored) {
        for (size_t j = 0; j < m; j++, tile += k)
#pragma GCC unroll 12
            for (size_t r = 0; r < k; r++)
                out[r * stride + j] = top - tile[k - 1 - r];
    } else {
        for (size_t j = 0; j < m; j++, tile += k)
#pragma GCC unroll 12
            for (size_t r = 0; r < k; r++)
                out[r * stride + j] = tile[r];
    }
}

void store_columns(const Job &job, const int *tile, size_t c, size_t m) {
    with_rows(job.k, [&](auto rows) { store_tile<decltype(rows)::value>(job, tile, c, m); });
}

// Columns of the result from c on, m of them, the listing's from `rank` on:
// written straight into the result, or tile by tile through the scratch.
void put_columns(const Job &job, const ListingScratch &s, uint64_t rank, size_t c, size_t m) {
    const size_t k = static_cast<size_t>(job.k);
    if (!s.tile) {
        fill_from(job, s, rank, job.out + c * k, m);
        return;
    }
    const size_t per_tile = std::max<size_t>(1, kTileElements / k);
    const bool resume = goes_on(job.family) && m > per_tile;
    if (resume)
        start_at(job, s, rank);
    for (size_t done = 0; done < m;) {
        const size_t t = std::min(per_tile, m - done);
        if (resume)
            go_on(job, s, s.tile, t);
        else
            fill_from(job, s, rank + done, s.tile, t);
        store_columns(job, s.tile, c + done, t);
        done += t;
    }
}

void fill_chunk(const Job &job, const ListingScratch &s, size_t chunk) {
    const size_t begin = chunk * job.chunk, end = std::min(job.ncols, begin + job.chunk);
    if (!job.index) {
        put_columns(job, s, job.first + begin, begin, end - begin);
        return;
    }
    // Runs of consecutive positions are written as slices.
    for (size_t c = begin; c < end;) {
        size_t e = c + 1;
        while (e < end && job.index[e] == job.index[e - 1] + 1)
            e++;
        put_columns(job, s, static_cast<uint64_t>(job.index[c]) - 1, c, e - c);
        c = e;
    }
}

// Chunk `chunk` with the scratch of thread `thread`, for the crew.
struct ChunkWork {
    const Job *job;
    const ListingScratch *scratch;
};

void fill_claimed(void *context, size_t chunk, int thread) {
    const ChunkWork &w = *static_cast<ChunkWork *>(context);
    fill_chunk(*w.job, w.scratch[thread], chunk);
}

// Runs the job on the R thread and up to `threads` - 1 workers, which never
// call R (crew.h).
void run(const Job &job, const ListingScratch *scratch, int threads) {
    ChunkWork w{&job, scratch};
    run_crew(job.chunks, threads, fill_claimed, &w);
}

// Rows first .. first+rows-1 of the listing's column c, held in `block`,
// stored in the result.
void store_rows(const Job &job, const int *block, size_t c, int first, int rows) {
    const size_t k = static_cast<size_t>(job.k);
    const int top = job.n + 1;
    for (int i = 0; i < rows; i++) {
        const size_t row = static_cast<size_t>(first + i);
        const size_t r = job.mirrored ? k - 1 - row : row;
        const int v = job.mirrored ? top - block[i] : block[i];
        job.out[job.rows ? r * job.ncols + c : c * k + r] = v;
    }
}

// Polls once every kLongColumnRows rows.
void poll_now_and_then(size_t &unpolled, int rows) {
    unpolled += static_cast<size_t>(rows);
    if (unpolled >= kLongColumnRows) {
        unpolled = 0;
        poll_interrupt();
    }
}

// Columns of more than kLongColumnRows rows, each unranked by blocks of
// rows straight into the result, or through `block` (kTileElements ints)
// when given; only listings of one or a few columns have them, so they are
// not shared out to threads.
void fill_long_columns(const Job &job, int *block) {
    const size_t k = static_cast<size_t>(job.k);
    const int block_rows = static_cast<int>(block ? kTileElements : kLongColumnRows);
    size_t unpolled = 0;
    for (size_t c = 0; c < job.ncols; c++) {
        const uint64_t rank = job.index ? static_cast<uint64_t>(job.index[c]) - 1 : job.first + c;
        int *column = job.out + c * k;
        if (job.family == Family::sequences) {
            SequenceCursor cursor = sequence_cursor(job.count, rank);
            while (cursor.row < job.k) {
                const int first = cursor.row, rows = std::min(block_rows, job.k - first);
                sequence_rows(cursor, rows, job.n, 1, block ? block : column + first);
                if (block)
                    store_rows(job, block, c, first, rows);
                poll_now_and_then(unpolled, rows);
            }
        } else {
            ColexCursor cursor =
                colex_cursor(colex_items(job.family, job.n, job.k), job.k, job.count, rank);
            while (cursor.row > 0) {
                const int rows = std::min(block_rows, cursor.row), first = cursor.row - rows;
                colex_rows(cursor, rows, job.binomials, colex_spread(job.family), 1,
                           block ? block : column + first);
                if (block)
                    store_rows(job, block, c, first, rows);
                poll_now_and_then(unpolled, rows);
            }
        }
    }
}

// Columns per chunk: a bounded number of elements, and with threads small
// enough to give each several chunks.
size_t chunk_columns(size_t ncols, int k, bool index, double threads) {
    size_t elements = kChunkElements;
    if (threads > 1) {
        const double shared = static_cast<double>(ncols) * k / (4 * threads);
        elements = static_cast<size_t>(
            std::clamp(shared, static_cast<double>(kLeastChunkElements),
                       static_cast<double>(kChunkElements)));
    }
    size_t columns = std::max<size_t>(1, elements / static_cast<size_t>(k));
    if (index) {
        const size_t shared = static_cast<size_t>(static_cast<double>(ncols) / (4 * threads));
        columns = std::min(columns, std::clamp(shared, kLeastIndexChunkColumns,
                                               kIndexChunkColumns));
    }
    return columns;
}

} // namespace

// A fresh large vector is backed by pages the kernel zeroes on first touch;
// asking for huge pages makes that 512 times fewer faults (2 MB, not 4 KB,
// per fault).  Advice only: where it is refused or unknown nothing changes.
void advise_huge_pages(int *data, size_t elements) {
#if defined(MADV_HUGEPAGE)
    const size_t bytes = elements * sizeof(int);
    if (bytes < kHugeAdviceBytes)
        return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)elements;
#endif
}

int *r_alloc_ints(size_t count) {
    return reinterpret_cast<int *>(R_alloc(count, sizeof(int)));
}

// The binomial table when positions come one by one and it pays.
Binomials binomials_for(Family family, int n, int k, size_t positions) {
    if (family != Family::subsets && family != Family::multisets)
        return Binomials{nullptr, 0};
    const uint64_t items = colex_items(family, n, k);
    const size_t size = binomial_table_size(items, k);
    if (size == 0 || size > 16 * positions * static_cast<size_t>(k))
        return Binomials{nullptr, 0};
    uint64_t *table = reinterpret_cast<uint64_t *>(R_alloc(size, sizeof(uint64_t)));
    fill_binomial_table(items, k, table);
    return Binomials{table, items};
}

// Fills `out` by the job's chunks.  Scratch comes from R_alloc, so R
// reclaims it whatever happens.
void fill_listing(const Listing &l, uint64_t first, const double *index, int *out, size_t ncols,
                  double threads) {
    const Family family = l.family;
    const int n = l.n, k = l.k;
    const size_t kk = static_cast<size_t>(k);
    const Binomials binomials = binomials_for(family, n, k, index ? ncols : 0);
    const bool mirror = mirrored(family, l.order), direct = !l.rows && !mirror;
    if (kk > kLongColumnRows && !l.multiset) {
        Job job{family, l.order, n, k, l.count, first, index, binomials, nullptr, out, ncols,
                l.rows, mirror, 1, ncols};
        fill_long_columns(job, direct ? nullptr : r_alloc_ints(kTileElements));
        return;
    }
    const size_t chunk = chunk_columns(ncols, k, index != nullptr, threads);
    const size_t chunks = (ncols + chunk - 1) / chunk;
    const int used = static_cast<int>(std::min<double>(threads, static_cast<double>(chunks)));
    Job job{family, l.order, n, k, l.count, first, index, binomials, l.multiset, out, ncols,
            l.rows, mirror, chunk, chunks};
    const bool choices = family == Family::distinct && k > 1, pool = pooled(job);
    const bool sequences = family == Family::multiset_sequences;
    ListingScratch *scratch = reinterpret_cast<ListingScratch *>(
        R_alloc(static_cast<size_t>(used), sizeof(ListingScratch)));
    for (int t = 0; t < used; t++) {
        ListingScratch &s = scratch[t];
        s = ListingScratch{r_alloc_ints(kk), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (choices)
            s.digits = r_alloc_ints(kk);
        if (pool) {
            s.pool = r_alloc_ints(static_cast<size_t>(n));
            for (int i = 0; i < n; i++)
                s.pool[i] = i + 1;
        }
        if (l.multiset)
            s.written = r_alloc_ints(kk);
        if (sequences) {
            s.left = r_alloc_ints(static_cast<size_t>(l.multiset->set.n) + 1);
            s.counts = reinterpret_cast<uint64_t *>(
                R_alloc(arrangement_scratch(k), sizeof(uint64_t)));
        }
        if (!direct)
            s.tile = r_alloc_ints(std::max(kTileElements, kk));
    }
    run(job, scratch, used);
}
