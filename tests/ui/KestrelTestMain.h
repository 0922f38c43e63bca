#pragma once

#include "ui/KestrelApplication.h"

#include <QTest>

// The main of a window test: the program's own application object (its catch point, its
// resources) in the Russian interface whatever the locale (the tests compare its texts), then
// the test object.
#define KESTREL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        kestrel::ui::KestrelApplication app(argc, argv, QStringLiteral("ru"));                     \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
