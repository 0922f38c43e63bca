/*
 * Serves a flat, read-only list from one vector and builds each entry's text anew when a view asks
 * for it. setGrantees swaps the whole vector, so there are no row-by-row insertions to announce.
 */
#include "ui/GranteeCompletionModel.h"

#include "ui/GranteeBadge.h"

namespace kestrel::ui {

void GranteeCompletionModel::setGrantees(std::vector<editor::Grantee> grantees) {
    // Views drop their indexes at the reset; the vector must change only between these two calls.
    beginResetModel();
    grantees_ = std::move(grantees);
    endResetModel();
}

int GranteeCompletionModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is an entry, and entries have no children.
    return parent.isValid() ? 0 : int(grantees_.size());
}

QVariant GranteeCompletionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(grantees_.size()))
        return {};
    const editor::Grantee& grantee = grantees_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return grantee.name + QStringLiteral("  — ") + editor::granteeKindLabel(grantee.kind);
    case Qt::DecorationRole:
        return granteeIcon(grantee.kind, grantee.sharedName);
    case NameRole:
        return grantee.name;
    case KindRole:
        return int(grantee.kind);
    default:
        return {};
    }
}

} // namespace kestrel::ui
