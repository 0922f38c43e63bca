#pragma once

#include <QString>

namespace kestrel {

// `text` as one word of a POSIX shell command (for a command a message tells the user to run):
// as it is when it holds only plain characters, otherwise in single quotes, each quote inside
// written '\''.
QString shellWord(const QString& text);

} // namespace kestrel
