#pragma once

#include <QString>

namespace kestrel::ui {

// The program's message dialogs: modal over the whole application, one OK button, the
// kind's icon and title ("Ошибка", "Предупреждение", in the interface's language). Each returns
// when the user has closed it.
void errorBox(const QString& text);
void warningBox(const QString& text);
// A question with Yes and No (title "Подтверждение"); true when the user answered Yes.
bool questionBox(const QString& text);

} // namespace kestrel::ui
