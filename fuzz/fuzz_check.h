#pragma once
// What a fuzz target does when an invariant breaks: says which, with the
// values involved, and aborts, so libFuzzer keeps the input and the corpus
// replay in the tests fails on it.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, "note: " __VA_ARGS__);                                            \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
