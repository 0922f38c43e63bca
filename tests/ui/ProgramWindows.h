#pragma once

#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"

#include <QApplication>

namespace kestrel::test {

// The program's windows as start-up made them, found by their names among the application's
// top-level windows; null when there is none (before start-up or after the end).
template <class Window> Window* findProgramWindow(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name))
            if (auto* window = qobject_cast<Window*>(widget))
                return window;
    return nullptr;
}

inline ui::TfoMain* findMainWindow() {
    return findProgramWindow<ui::TfoMain>("foMain");
}

inline ui::TfoConnect* findConnectDialog() {
    return findProgramWindow<ui::TfoConnect>("foConnect");
}

} // namespace kestrel::test
