// Random identifiers: 64-bit values for universal and replica IDs and temporary names, drawn
// afresh in a process made by fork().
#include "engine.h"

#include <atomic>
#include <pthread.h>
#include <random>

namespace eng {
namespace {
std::atomic<unsigned> g_generation{1};
void forked() { g_generation.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

unsigned processGeneration() {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, forked) == 0;
    // Without the handler every call is a generation of its own: everything is drawn afresh.
    if (!registered) return g_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    return g_generation.load(std::memory_order_relaxed);
}

uint64_t randomBits() {
    static std::mt19937_64 generator;
    static unsigned seededIn = 0;
    // A process made by fork() seeds afresh: it must not repeat its parent's identifiers.
    if (seededIn != processGeneration()) {
        seededIn = processGeneration();
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        generator.seed(seed);
    }
    return generator();
}

}  // namespace eng
