#pragma once

#include <QString>

namespace kestrel::ui {

// The program's message dialogs: modal over the whole application, one OK button, the
// kind's icon and title ("Error", "Warning"). Each returns when the user has closed it.
void errorBox(const QString& text);
void warningBox(const QString& text);

} // namespace kestrel::ui
