#pragma once

#include <QLineEdit>

namespace kestrel::ui {

// The name filter's line edit: a line edit that Escape empties (when it has text; otherwise
// Escape goes on to the parent as usual).
class FilterEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kestrel::ui
