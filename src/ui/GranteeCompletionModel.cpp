/*
 * Serves a flat list of grantees to the completion, building each entry's text and badge on
 * request. setGrantees replaces the whole list inside a model reset and finds the longest entry in
 * the same pass, so longestEntry() costs nothing later.
 */
#include "ui/GranteeCompletionModel.h"

#include "ui/GranteeBadge.h"

#include <iterator>

namespace kestrel::ui {

void GranteeCompletionModel::setGrantees(std::vector<editor::Grantee> grantees) {
    beginResetModel();
    grantees_ = std::move(grantees);
    // The labels' lengths looked up once, not per entry (each is a translation).
    qsizetype label[std::size(editor::GranteeKinds)] = {};
    for (const editor::GranteeKind kind : editor::GranteeKinds)
        label[size_t(kind)] = editor::granteeKindLabel(kind).size();
    longest_ = -1;
    qsizetype most = -1;
    for (size_t row = 0; row < grantees_.size(); ++row) {
        // The separator is left out because it adds the same length to every entry. A name of 9
        // characters with a label of 7 counts 16 and beats 10 with 4. On a tie the first row
        // stays.
        const qsizetype size = grantees_[row].name.size() + label[size_t(grantees_[row].kind)];
        if (size > most) {
            most = size;
            longest_ = int(row);
        }
    }
    endResetModel();
}

int GranteeCompletionModel::rowCount(const QModelIndex& parent) const {
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(grantees_.size());
}

QVariant GranteeCompletionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(grantees_.size()))
        return {};
    const editor::Grantee& grantee = grantees_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return grantee.name + QStringLiteral("  — ") + editor::granteeKindLabel(grantee.kind);
    case Qt::DecorationRole: {
        const QIcon badge = granteeIcon(grantee.kind, grantee.sharedName);
        return badge.isNull() ? noBadgeIcon() : badge;
    }
    case NameRole:
        return grantee.name;
    case KindRole:
        return int(grantee.kind);
    default:
        return {};
    }
}

} // namespace kestrel::ui
