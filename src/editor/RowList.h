#pragma once

#include "editor/BoxDetail.h"
#include "editor/ObjectKind.h"
#include "editor/RowHost.h"
#include "editor/TfrTable.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace kestrel::editor {

// The object rows of the scroll box, in creation order (index i is the row whose label Tag
// is i), with a lookup from the label caption (as held, blank-padded) to the last row of that
// caption. The rows send their statements through the list's host, and the list's updating
// state silences them: while it is set, a change of any box of any row sends no statement.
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
    // Frees every row.
    void clear();

    // The last row whose caption equals `caption` character for character (case and
    // trailing blanks included), or nullptr. Constant time.
    TfrTable* findLast(const QString& caption) const;
    // The same among the rows of `kind` only (a sequence named like a table is another
    // object). Time in proportion to the rows of that caption.
    TfrTable* findLast(ObjectKind kind, const QString& caption) const;

    // What the server holds behind a box beyond its tick (grantors, grant option, column-only
    // grants, rights through PUBLIC or roles), as the last reading left it; nullptr when
    // nothing. Kept only for the boxes that have some, so rows without cost nothing. A change
    // of a row's details is told to the host (rowChanged), as a change of its boxes is.
    const BoxDetail* detail(int index, Box box) const;
    void setDetail(int index, Box box, const BoxDetail& detail);
    void clearDetails(int index);
    void clearDetails();

    // While true, box changes send no statement. False for a new list.
    bool updating() const { return updating_; }
    void setUpdating(bool updating) { updating_ = updating; }

private:
    RowHost& host_;
    std::vector<std::unique_ptr<TfrTable>> rows_;
    QHash<QString, int> lastByCaption_;
    std::vector<int> previousOfCaption_; // per row: the row of the same caption before it, or -1
    QHash<quint32, BoxDetail> details_;  // by index * BoxCount + box
    bool updating_ = false;
};

} // namespace kestrel::editor
