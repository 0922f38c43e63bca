#pragma once

#include "editor/BoxDetail.h"
#include "editor/NameFilter.h"
#include "editor/ObjectKind.h"
#include "editor/RowHost.h"
#include "editor/TfrTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace kestrel::editor {

// The object rows of the scroll box, in creation order (index i is the row whose label Tag
// is i), with a lookup from the label caption (as held, blank-padded) to the last row of that
// caption. The rows send their statements through the list's host, and the list's updating
// state silences them: while it is set, a change of any box of any row sends no statement.
//
// The list also holds the filter and the rows it shows, in index order: the rows whose name
// passes the filter's NameFilter and, with "granted only", where the grantee holds something: a
// shown box checked or held on some columns only (its detail names columns); a right that comes
// only through PUBLIC or a role is not held. The shown rows are what the scroll box lays out
// (one after another, at shownTop), what the keyboard moves over and what the selection rules
// and bulk actions act on; a hidden row keeps its boxes and its selection. With no filter every
// row is shown.
class RowList {
public:
    // `host` is not owned and must outlive the list.
    explicit RowList(RowHost& host) : host_(host) {}
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;

    RowHost& host() const { return host_; }

    int count() const { return int(rows_.size()); }
    TfrTable& at(int index) const { return *rows_[size_t(index)]; }

    // Makes the next row, index n = count(): named "frTable<n>", label Tag n, selection Tag 0,
    // placed under the row before it (top n x (RowLayout::Height - 2)), `width` wide, of
    // `kind` with its boxes shown accordingly (ApplyKind), bold for a procedure, and labelled
    // `caption` exactly as given.
    TfrTable& add(ObjectKind kind, const QString& caption, int width = RowLayout::DesignWidth);
    // Frees every row; the filter stays set.
    void clear();

    // Sets the filter and shows the rows that pass it now. One pass over the rows. The shown rows
    // are computed again only here and by refilter(): a row whose boxes change keeps being shown or
    // hidden until then (a row made while a filter is set is shown when its name passes and
    // "granted only" is off).
    void setFilter(const NameFilter& names, bool grantedOnly);
    // Computes the shown rows again with the filter as it is (after the boxes were read anew);
    // without a filter, when every row is shown already, there is nothing to compute. True when
    // the shown rows changed.
    bool refilter();
    // Changes whenever the shown rows change (a shown row added, a clear, a filter that shows
    // others): the same version, the same shown rows.
    quint64 shownVersion() const { return shownVersion_; }
    const NameFilter& nameFilter() const { return names_; }
    bool grantedOnly() const { return grantedOnly_; }
    // True when the filter may hide rows (a text or "granted only" is set).
    bool filtered() const { return grantedOnly_ || !names_.empty(); }

    // The shown rows' indexes in index order; the row at shown position p is shownAt(p).
    const std::vector<int>& shown() const { return shown_; }
    int shownCount() const { return int(shown_.size()); }
    int shownAt(int position) const { return shown_[size_t(position)]; }
    // The shown position of row `index`, or -1 when it is hidden. Constant time.
    int positionOf(int index) const { return positionOf_[size_t(index)]; }
    bool isShown(int index) const { return positionOf(index) >= 0; }
    // Where the row at shown position p lies in the scroll box's content: p x (Height - 2),
    // which for an unfiltered list is the row's own top.
    static int shownTop(int position) { return position * (RowLayout::Height - 2); }

    // The last row whose caption equals `caption` character for character (case and
    // trailing blanks included), or nullptr. Constant time.
    TfrTable* findLast(const QString& caption) const;
    // The same among the rows of `kind` only (a sequence named like a table is another
    // object). Time in proportion to the rows of that caption.
    TfrTable* findLast(ObjectKind kind, const QString& caption) const;
    // findLast(kind, caption) for a name given as the server sends it (its bytes, without the
    // padding), `caption()` making the caption only the first time the list is asked for that
    // name: a reading finds its objects again by a short hash of their bytes, without making a
    // text. The names asked for are kept until a row is added or the list cleared.
    template <class Caption>
    TfrTable* findLastByName(ObjectKind kind, QByteArrayView name, const Caption& caption) const {
        const ByName key{int(kind), QByteArray::fromRawData(name.data(), name.size())};
        auto found = byName_.constFind(key);
        if (found == byName_.constEnd())
            found = byName_.insert({int(kind), name.toByteArray()}, findLast(kind, caption()));
        return *found;
    }

    // What the server holds behind a box beyond its tick (grantors, grant option, column-only
    // grants, rights through PUBLIC or roles), as the last reading left it; nullptr when
    // nothing. Kept only for the boxes that have some, so rows without cost nothing. A change
    // of a row's details is told to the host (rowChanged), as a change of its boxes is.
    const BoxDetail* detail(int index, Box box) const;
    // The key of a box among the details: index x BoxCount + box.
    static quint32 detailKey(int index, Box box) {
        return quint32(index) * BoxCount + quint32(box);
    }
    // Sets the details of many boxes at once, by detailKey (an empty one removes the box's);
    // then tells each row concerned once. Taken whole when the rows hold none yet.
    void setDetails(QHash<quint32, BoxDetail> details);
    void clearDetails(int index);
    void clearDetails();

    // The rows that may hold a ticked box: every row whose box was ticked since the last
    // call, each once (a row not among them holds none). Returns them and starts the list
    // anew, so a reading unticks only these instead of every row.
    std::vector<int> takeTicked();

    // Expires at the next clear() (or with the list): what is answered later keeps it to find
    // out whether its rows are still there.
    std::weak_ptr<const char> lifetime() const { return alive_; }
    // While true, box changes send no statement. False for a new list.
    bool updating() const { return updating_; }
    void setUpdating(bool updating) { updating_ = updating; }

private:
    RowHost& host_;
    std::vector<std::unique_ptr<TfrTable>> rows_;
    QHash<QString, int> lastByCaption_;
    std::vector<int> previousOfCaption_; // per row: the row of the same caption before it, or -1
    QHash<quint32, BoxDetail> details_;  // by index * BoxCount + box
    using ByName = std::pair<int, QByteArray>; // an object's kind and name, as findLastByName
    mutable QHash<ByName, TfrTable*> byName_;
    bool updating_ = false;
    // Replaced by every clear(): a change answered after it finds its row gone.
    std::shared_ptr<const char> alive_ = std::make_shared<const char>();
    std::vector<int> ticked_; // rows whose TfrTable::listedTicked_ is set

    friend class TfrTable;
    void noteTicked(TfrTable& row);
    // Tells the host of the rows of `keys` (detailKey, sorted), each once.
    void tellRows(const std::vector<quint32>& keys);
    // Marks the box of `key` as held on columns (or not) in its row's TfrTable::columnBoxes_.
    void noteColumns(quint32 key, bool columns);
    bool passes(int index) const;
    // A shown box of `row` checked or held on columns: "granted only" shows the row.
    static bool holdsAny(const TfrTable& row);

    std::vector<int> shown_;
    std::vector<int> positionOf_;
    quint64 shownVersion_ = 0;
    NameFilter names_;
    bool grantedOnly_ = false;
};

} // namespace kestrel::editor
