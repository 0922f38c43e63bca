#pragma once

#include "editor/Box.h"
#include "editor/BoxDetail.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace kestrel::editor {

class RowList;

// What the privilege records of a reading say of the rows' boxes, gathered record by record
// (records come in any order: a whole-object grant and column grants of the same letter, several
// grantors, the same record twice ...), then applied to the rows at once. Both the reading of
// one grantee's rows (one object a row) and the reading of one object's grantees (one grantee a
// row) gather their records here, so a box means the same in both.
class DetailGathering {
public:
    // One record for box `box` of row `index` that the row's grantee holds itself: on the whole
    // object when `column` is empty, else on that column; with its `grantor` and grant option.
    void note(int index, Box box, const QString& grantor, bool grantOption, const QString& column);
    // A right of box `box` of row `index` that reaches the row's grantee by `source`.
    void noteSource(int index, Box box, const RightSource& source);
    // Ticks the boxes held on the whole object and gives the rows their details
    // (RowList::setDetails), silently, the grantors of each box in the order of their names;
    // the caller has set the list's updating state and unticked the boxes of the rows concerned.
    // `step`, when given, is called once per box ticked.
    void apply(RowList& rows, const std::function<void()>& step = {});

private:
    QHash<quint32, BoxDetail> details_; // by RowList::detailKey
    std::vector<quint32> whole_;        // the boxes held on the whole object
};

} // namespace kestrel::editor
