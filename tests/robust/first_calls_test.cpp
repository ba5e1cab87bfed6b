// SPDX-License-Identifier: MIT
// The first calls of a process, made by several threads at the same moment: whatever the library
// sets up or asks of the CPU on its first call must not depend on which thread gets there first.
// Run as the only test of a fresh process (CTest runs each test in its own process): the library
// is loaded, but nothing has called it yet. The threads wait at a gate until all of them exist,
// then each makes its first call (a product, which asks for the CPU's features) and runs every
// case of the table from a different place in it. Afterwards every outcome must be bit for bit
// the one of the same call made by this thread alone.
#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "matrix_testing.h"
#include "threads.h"

namespace {

using robust::call_case;

TEST(FirstCalls, ThreadsStartingTogetherGiveTheBitsOfOneThread) {
    const robust::entry_fn entry = lib::entry();  // loads the library where it is loaded at run time
    std::vector<call_case> table;
    std::vector<size_t> products;  // accepted products: a first call that asks for the CPU's features
    for (char op : robust::operations()) {
        for (const call_case &c : robust::cases_for(op)) {
            if (op == '*' && c.rejected_with == 0) products.push_back(table.size());
            table.push_back(c);
        }
    }
    const unsigned threads = 4;
    ASSERT_GE(products.size(), size_t{threads});
    // outcomes[t][k]: what thread t saw for case k.
    std::vector<std::vector<robust::outcome>> outcomes(threads, std::vector<robust::outcome>(table.size()));
    const bool started = testing_support::run_threads_together(threads, [&](unsigned t) {
        const size_t first = products[t * products.size() / threads];
        outcomes[t][first] = robust::run_plain(table[first], entry);
        for (size_t step = 0; step < table.size(); ++step) {
            const size_t k = (first + 1 + step + t * table.size() / threads) % table.size();
            if (k != first) outcomes[t][k] = robust::run_plain(table[k], entry);
        }
    });
    ASSERT_TRUE(started) << "the threads could not be created";
    for (size_t k = 0; k < table.size(); ++k) {
        const robust::outcome alone = robust::run_plain(table[k], entry);
        for (unsigned t = 0; t < threads; ++t) {
            EXPECT_EQ("", robust::difference(alone, outcomes[t][k])) << "thread " << t << ": " << table[k].name;
        }
    }
    std::printf("[ threads  ] %u threads started together, %zu cases each\n", threads, table.size());
}

}  // namespace
