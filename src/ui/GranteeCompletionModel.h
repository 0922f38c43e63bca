#pragma once

#include "editor/Grantee.h"

#include <QAbstractListModel>
#include <vector>

namespace kestrel::ui {

// The entries of the user list's completion: grantees, each shown as its name and its kind
// ("TR_ORDERS  — триггер") with its badge (granteeIcon; a user without one gets its empty room,
// noBadgeIcon, so that every entry has the same size), its name in NameRole (what the
// completion matches and puts into the text) and its kind in KindRole (int(GranteeKind)). The
// grantees are kept as given, one vector: no object per entry, so tens of thousands cost
// little.
class GranteeCompletionModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;

    explicit GranteeCompletionModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setGrantees(std::vector<editor::Grantee> grantees);
    const std::vector<editor::Grantee>& grantees() const { return grantees_; }
    // The row whose shown text (name and kind) has the most characters; -1 when there is none.
    int longestEntry() const { return longest_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<editor::Grantee> grantees_;
    int longest_ = -1;
};

} // namespace kestrel::ui
