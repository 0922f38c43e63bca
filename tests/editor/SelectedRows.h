#pragma once

#include "editor/RowList.h"

#include <QList>

namespace kestrel::test {

// The indexes of the selected rows, in list order.
inline QList<int> selectedIndexes(const editor::RowList& rows) {
    QList<int> result;
    for (int i = 0; i < rows.count(); ++i) {
        if (rows.at(i).isSelected())
            result << i;
    }
    return result;
}

} // namespace kestrel::test
