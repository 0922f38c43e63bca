#include "editor/NameFilter.h"

namespace kestrel::editor {

namespace {

// Whether `pattern` (with `*` and `?`) matches a part of `name` that starts at its beginning and
// may end anywhere: the classic greedy walk, going back only to the last `*`. Each character of
// `name` is compared as fold() makes it.
template <typename Fold> bool matchesPrefix(QStringView pattern, QStringView name, Fold fold) {
    qsizetype p = 0, n = 0;
    qsizetype star = -1, resume = 0;
    while (p < pattern.size()) {
        if (n < name.size() &&
            (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == fold(name[n])))) {
            ++p;
            ++n;
        } else if (pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star >= 0 && resume < name.size()) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

NameFilter::NameFilter(const QString& text) : text_(text) {
    const QString folded = text.toCaseFolded();
    pattern_.reserve(folded.size());
    for (QChar c : folded) {
        if (c == u'*' && pattern_.endsWith(u'*'))
            continue;
        pattern_ += c;
    }
    // Contains: with a `*` in front, a match of the pattern may start anywhere in the name.
    if (!pattern_.isEmpty() && !pattern_.startsWith(u'*'))
        pattern_.prepend(u'*');
}

bool NameFilter::matches(QStringView name) const {
    if (pattern_.isEmpty())
        return true;
    // One pass: the end of the name before its padding, and whether it has a surrogate pair
    // (one character at a time folds as the whole string does, except for those).
    qsizetype end = 0;
    bool surrogates = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c != u' ')
            end = i + 1;
        surrogates = surrogates || c.isSurrogate();
    }
    name.truncate(end);
    if (surrogates)
        return matchesFolded(name.toString().toCaseFolded());
    const auto fold = [](QChar c) {
        if (c.unicode() < 0x80) // ASCII folds to its lower case, nothing else
            return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 0x20) : c;
        return c.toCaseFolded();
    };
    return matchesPrefix(pattern_, name, fold);
}

bool NameFilter::matchesFolded(QStringView folded) const {
    return matchesPrefix(pattern_, folded, [](QChar c) { return c; });
}

} // namespace kestrel::editor
