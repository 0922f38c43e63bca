/*
 * Shows columns as a list with check boxes and gives back the ticked ones. The check states in
 * lbColumns are the only record of the choice: the constructor sets them from held, setChosen
 * overwrites them and chosen reads them in row order. Cancel does not restore the ticks, so a
 * caller must look at the dialog's result before using chosen.
 */
#include "ui/ColumnChooser.h"

#include "ui/MainFont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel::ui {

ColumnChooser::ColumnChooser(const QString& title, const QStringList& columns,
                             const QStringList& held, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("foColumns"));
    setWindowTitle(tr("Столбцы"));
    setFont(designFont());
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(title, this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    lbColumns = new QListWidget(this);
    lbColumns->setObjectName(QStringLiteral("lbColumns"));
    for (const QString& column : columns) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(column, lbColumns);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Names are compared exactly, including case; a held name that is not among the columns is
        // ignored and will not appear in chosen.
        item->setCheckState(held.contains(column) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(lbColumns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(260, 300);
}

QStringList ColumnChooser::chosen() const {
    QStringList result;
    for (int i = 0; i < lbColumns->count(); ++i)
        if (lbColumns->item(i)->checkState() == Qt::Checked)
            result << lbColumns->item(i)->text();
    return result;
}

void ColumnChooser::setChosen(const QStringList& columns) {
    for (int i = 0; i < lbColumns->count(); ++i) {
        QListWidgetItem* item = lbColumns->item(i);
        item->setCheckState(columns.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace kestrel::ui
