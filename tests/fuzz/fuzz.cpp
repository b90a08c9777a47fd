// See fuzz.h.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "fuzz.h"

// Gives the fuzz targets their common steps: starting a call on a fresh host record, judging that
// record afterwards, and decoding input bytes into doubles and random draws. A target calls
// begin_call, then script_draws if it needs draws, then run_call, which ends in check_host_after.
// Broken invariants end in fuzz_fail, whose abort libFuzzer reports as a crash. Choices come from
// the input alone, so the same bytes rebuild the same arguments and draws.
void fuzz_fail(const std::string &what) {
    std::fprintf(stderr, "\n==== quorvel invariant broken: %s\n", what.c_str());
    std::abort();
}

// The stand-in met a call it cannot serve: for a fuzz target that is a
// finding like any other.
void host_failure(const std::string &what) { fuzz_fail("host stand-in: " + what); }

void begin_call(FuzzedDataProvider &in) {
    host_reset();
    // One input in ten presses Ctrl-C at one of the first polls, one in
    // forty reaches a time limit there instead.
    const std::uint8_t stop = in.ConsumeIntegral<std::uint8_t>();
    // 0 to 25 is 26 values of 256, and 26 to 31 is six more. An input that has run out of bytes
    // reads as 0 and so takes the first branch with poll 0.
    if (stop < 26)
        host_interrupt_at(in.ConsumeIntegralInRange(0, 15));
    else if (stop < 32)
        host_time_limit_at(in.ConsumeIntegralInRange(0, 15));
}

void check_host_after(Outcome outcome) {
    const HostRecord &h = host();
    require(h.live.empty(), "a block was not freed");
    require(h.bad_frees == 0, "a block was freed twice, or was never allocated");
    require(h.draws_outside_state == 0, "unif_rand outside GetRNGstate/PutRNGstate");
    require(h.get_state <= 1, "GetRNGstate more than once in a call");
    switch (outcome) {
    case Outcome::returned:
        // R resets the PROTECT stack when it unwinds, so only a call that
        // returned must balance it.
        require(h.protect_depth == 0, "PROTECT and UNPROTECT do not balance");
        require(!h.state_loaded, "GetRNGstate without PutRNGstate");
        require(h.put_state == h.get_state, "PutRNGstate without GetRNGstate");
        // Both directions count: drawing needs a loaded stream, and loading it without drawing is
        // an error too.
        require((h.draws > 0) == (h.get_state > 0),
                "the stream was loaded by a call that drew nothing");
        break;
    case Outcome::refused:
        require(h.callocs == 0 && h.vectors == 0, "an R error after an allocation");
        require(h.draws == 0 && h.get_state == 0, "an R error after touching the stream");
        break;
    case Outcome::interrupted:
        // run_call also files a HostError under this outcome when a time limit was raised, so both
        // counters are summed; exactly one stop may have happened.
        require(h.interrupts_raised + h.time_limits_raised == 1,
                "R jumped out of the call, but not from a poll");
        // Looked at after unwinding, so a destructor that stores the stream on the way out
        // satisfies it.
        require(!h.state_loaded, "R jumped out of a poll with the random stream loaded");
        break;
    }
}

// Advances the caller's state by an odd constant, modulo 2^64, so no state recurs before all 2^64
// have been visited; the result is a scrambled copy that leaves the state itself alone.
std::uint64_t next_random(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

void script_draws(FuzzedDataProvider &in, std::size_t count) {
    // Takes only four bytes from the input, whatever the count.
    std::uint64_t state = in.ConsumeIntegral<std::uint32_t>();
    const bool coarse = state % 8 == 0;
    std::vector<double> draws(count);
    for (double &u : draws) {
        const std::uint64_t r = next_random(state);
        // The half step keeps 0 out of both forms. The coarse one has 16 values, from 0.5 / 16 =
        // 0.03125 to 15.5 / 16 = 0.96875.
        u = coarse ? (static_cast<double>(r % 16) + 0.5) / 16
                   : (static_cast<double>(r >> 11) + 0.5) * 0x1p-53;
    }
    host_script(std::move(draws));
}

double fuzz_double(FuzzedDataProvider &in, bool missing) {
    static const double edges[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1.0 / 3, 1e-5,
        DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MIN, DBL_MIN / 3, 1e-300, -1e-300,
        1e300, -1e300, DBL_MAX / 4, DBL_MAX / 8, -DBL_MAX / 8, DBL_MAX, -DBL_MAX,
        0x1p53, 0x1p53 + 2, 100000.0, 100001.0, -100000.0,
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double missing_values[] = {
        host_na(), std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(), inf, -inf,
    };
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < 112)
        return pick % 8;
    // The 64 picks from 112 to 175 cover the whole table, since it is shorter than that.
    if (pick < 176)
        return edges[pick % (sizeof edges / sizeof *edges)];
    if (pick < 208) {
        // Neighbours a few millionths apart: near-ties for the tolerances.
        const double base = 1 + pick % 4;
        // Pick 177 has base 2, and a step of 1 then gives 2.000008.
        return base * (1 + in.ConsumeIntegralInRange(-4, 4) * 4e-6);
    }
    // Without `missing`, picks 208 to 231 fall through to the raw bit patterns below.
    if (missing && pick < 232)
        return missing_values[pick % 5];
    std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // A non-finite value has every exponent bit set, so clearing the top one leaves a magnitude
    // from 1 up to below 2; infinity becomes 1.0.
    if (!missing && !std::isfinite(x)) {
        bits &= ~(1ULL << 62); // drop the top exponent bit: now finite
        std::memcpy(&x, &bits, sizeof x);
    }
    return x;
}
