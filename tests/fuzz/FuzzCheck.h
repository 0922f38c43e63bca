#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

// A property that does not hold: prints what was expected and aborts, which libFuzzer reports
// with the input that broke it.
#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s\n%s\n", #condition,                          \
                         qPrintable(QString(detail)));                                             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
