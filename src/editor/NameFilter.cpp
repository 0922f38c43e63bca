#include "editor/NameFilter.h"

namespace kestrel::editor {

namespace {

// Whether `pattern` (with `*` and `?`) matches a part of `name` that starts at its beginning and
// may end anywhere: the classic greedy walk, going back only to the last `*`.
bool matchesPrefix(QStringView pattern, QStringView name) {
    qsizetype p = 0, n = 0;
    qsizetype star = -1, resume = 0;
    while (p < pattern.size()) {
        if (n < name.size() &&
            (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == name[n]))) {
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
        wildcards_ = wildcards_ || c == u'*' || c == u'?';
    }
    // Contains: with a `*` in front, a match of the pattern may start anywhere in the name.
    if (wildcards_ && !pattern_.startsWith(u'*'))
        pattern_.prepend(u'*');
}

QString NameFilter::fold(const QString& name) {
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] == u' ')
        --end;
    return name.left(end).toCaseFolded();
}

bool NameFilter::matches(QStringView folded) const {
    if (pattern_.isEmpty())
        return true;
    return wildcards_ ? matchesPrefix(pattern_, folded) : folded.contains(pattern_);
}

} // namespace kestrel::editor
