#pragma once

#include <QString>
#include <QStringView>

namespace kestrel::editor {

// The name filter's text rule: a name passes when it contains the filter text, case ignored
// (both sides case-folded). In the text `*` stands for any run of characters (none included)
// and `?` for exactly one; a text without either is a plain substring. An empty text passes
// every name. Needs no display.
class NameFilter {
public:
    NameFilter() = default;
    explicit NameFilter(const QString& text);

    // The text as given.
    const QString& text() const { return text_; }
    // True when the text is empty (every name passes).
    bool empty() const { return text_.isEmpty(); }

    // Whether a name as the rows hold it (padded with trailing blanks by the server, any case)
    // passes; the padding is no part of the name. Folds the name as it goes, without copying
    // it (a name with characters outside the Basic Multilingual Plane is copied and folded
    // whole). At worst the product of the two lengths (both at most a few dozen).
    bool matches(QStringView name) const;

private:
    bool matchesFolded(QStringView folded) const;

    QString text_;
    // The text case-folded, a run of `*` made one, and a `*` in front (a plain text is one
    // whose match may start anywhere); empty for an empty text.
    QString pattern_;
};

} // namespace kestrel::editor
