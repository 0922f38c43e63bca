#pragma once

#include <QLabel>
#include <QString>

namespace kestrel::ui {

// The note that lies over the foot of a list of rows while the working connection is known lost
// (the rows then take no clicks): `text` wrapped on a pale yellow ground, a child of `parent`,
// hidden until placed.
QLabel* makeConnectionLostNote(const QString& text, QWidget* parent);
// Shows `note` over the foot of `rows` (a widget of the same parent), as wide as they are and as
// high as its text needs, so that the first rows stay to be seen.
void placeConnectionLostNote(QLabel* note, const QWidget* rows);

} // namespace kestrel::ui
