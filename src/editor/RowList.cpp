/*
 * Builds and indexes the rows: the row number is the common key of the row vector, the caption
 * chain, the shown positions and the box details. Adding a row extends all the indexes together,
 * and clearing empties them together, so none may be changed alone. A reading looks rows up by
 * caption, then hands over details, which are mirrored as one bit per box in the row so that the
 * filter needs no hash lookup. The filter is applied to a row as it is added and to all rows by a
 * full pass.
 */
#include "editor/RowList.h"

#include <algorithm>

namespace kestrel::editor {

TfrTable& RowList::add(ObjectKind kind, const QString& caption, int width) {
    const int n = count();
    std::unique_ptr<TfrTable> row(new TfrTable(*this));
    row->top = n * (RowLayout::Height - 2);
    row->width = width;
    row->laTableName.Tag = n;
    row->Kind = kind;
    row->ApplyKind();
    row->laTableName.bold = kind == ObjectKind::Procedure;
    row->laTableName.caption = caption;
    TfrTable& added = *row;
    rows_.push_back(std::move(row));
    byName_.clear(); // a name not found before may be this row's
    // The old last row must be read before the next line overwrites it. Captions A, B, A give
    // previous rows -1, -1, 0, and A's last row becomes 2.
    previousOfCaption_.push_back(lastByCaption_.value(caption, -1));
    lastByCaption_.insert(caption, n);
    positionOf_.push_back(-1);
    if (passes(n)) {
        positionOf_.back() = shownCount();
        shown_.push_back(n);
        ++shownVersion_;
    }
    return added;
}

void RowList::clear() {
    details_.clear();
    ticked_.clear();
    shown_.clear();
    positionOf_.clear();
    ++shownVersion_;
    lastByCaption_.clear();
    previousOfCaption_.clear();
    byName_.clear();
    rows_.clear();
    alive_ = std::make_shared<const char>();
}

TfrTable* RowList::findLast(const QString& caption) const {
    const auto found = lastByCaption_.constFind(caption);
    return found == lastByCaption_.constEnd() ? nullptr : rows_[size_t(*found)].get();
}

const BoxDetail* RowList::detail(int index, Box box) const {
    const auto found = details_.constFind(detailKey(index, box));
    return found == details_.constEnd() ? nullptr : &*found;
}

// Integer division drops the box part of a key, so keys 2 x BoxCount + 1 and 2 x BoxCount + 3 both
// give row 2, told once. Unsorted keys could tell a row twice.
void RowList::tellRows(const std::vector<quint32>& keys) {
    int told = -1;
    for (quint32 key : keys) // sorted: a row's keys lie together
        if (const int index = int(key / BoxCount); index != told)
            host_.rowChanged(told = index);
}

namespace {

std::vector<quint32> sortedKeys(const QHash<quint32, BoxDetail>& details) {
    std::vector<quint32> keys(details.keyBegin(), details.keyEnd());
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

void RowList::noteColumns(quint32 key, bool columns) {
    quint8& boxes = rows_[size_t(key / BoxCount)]->columnBoxes_;
    const auto bit = quint8(1u << (key % BoxCount));
    boxes = columns ? quint8(boxes | bit) : quint8(boxes & ~bit);
}

void RowList::setDetails(QHash<quint32, BoxDetail> details) {
    // Taken before the hash is moved from, and with the empty details included, so that a row that
    // only loses details is told too.
    const std::vector<quint32> changed = sortedKeys(details);
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        noteColumns(it.key(), !it->columns.isEmpty());
    if (details_.isEmpty()) {
        // Empty details are not stored, which keeps detail() returning nullptr for a box that has
        // nothing.
        details.removeIf([](const auto& item) { return item.value().empty(); });
        details_ = std::move(details);
    } else {
        for (auto it = details.begin(); it != details.end(); ++it)
            if (it->empty())
                details_.remove(it.key());
            else
                details_.insert(it.key(), std::move(*it));
    }
    tellRows(changed);
}

void RowList::clearDetails(int index) {
    at(index).columnBoxes_ = 0;
    bool removed = false;
    for (int box = 0; box < BoxCount; ++box)
        removed |= details_.remove(detailKey(index, Box(box))) > 0;
    if (removed)
        host_.rowChanged(index);
}

void RowList::clearDetails() {
    const std::vector<quint32> changed = sortedKeys(details_);
    for (quint32 key : changed)
        noteColumns(key, false);
    details_.clear();
    tellRows(changed);
}

// Walks from the newest row of the caption back to older ones, so the first row of the right kind
// is the last one added.
TfrTable* RowList::findLast(ObjectKind kind, const QString& caption) const {
    for (int i = lastByCaption_.value(caption, -1); i >= 0; i = previousOfCaption_[size_t(i)])
        if (rows_[size_t(i)]->Kind == kind)
            return rows_[size_t(i)].get();
    return nullptr;
}

bool RowList::holdsAny(const TfrTable& row) {
    for (int b = 0; b < BoxCount; ++b)
        if (row.visible(Box(b)) && (row.checked(Box(b)) || (row.columnBoxes_ >> b) & 1u))
            return true;
    return false;
}

bool RowList::passes(int index) const {
    return names_.matches(at(index).laTableName.caption) && (!grantedOnly_ || holdsAny(at(index)));
}

void RowList::setFilter(const NameFilter& names, bool grantedOnly) {
    names_ = names;
    grantedOnly_ = grantedOnly;
    refilter();
}

bool RowList::refilter() {
    if (!filtered() && shownCount() == count())
        return false;
    std::vector<int> before;
    // Leaves shown_ empty for the pass and keeps the old list for the comparison below. With row 1
    // of four hidden, shown_ becomes 0, 2, 3 and the positions 0, -1, 1, 2.
    before.swap(shown_);
    shown_.reserve(before.size());
    for (int i = 0, n = count(); i < n; ++i) {
        if (passes(i)) {
            positionOf_[size_t(i)] = shownCount();
            shown_.push_back(i);
        } else {
            positionOf_[size_t(i)] = -1;
        }
    }
    if (shown_ == before)
        return false;
    ++shownVersion_;
    return true;
}

void RowList::noteTicked(TfrTable& row) {
    if (row.listedTicked_)
        return;
    row.listedTicked_ = true;
    ticked_.push_back(row.index());
}

std::vector<int> RowList::takeTicked() {
    std::vector<int> taken;
    taken.swap(ticked_);
    // Without this reset noteTicked would skip the row at its next tick, and a later reading would
    // not untick it.
    for (int index : taken)
        at(index).listedTicked_ = false;
    return taken;
}

} // namespace kestrel::editor
