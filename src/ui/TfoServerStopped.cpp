/*
 * Builds the dialog that tells of a stopped database and writes the lost statements to a file. The
 * constructor lays out the text, the list and the buttons, and keeps its own copy of the
 * statements with the path chooser. A click on buSave then takes a path, completes its suffix and
 * writes the script in one go, throwing Error when that fails.
 */
#include "ui/TfoServerStopped.h"

#include "core/Error.h"
#include "session/LostWork.h"
#include "ui/Guarded.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace kestrel::ui {

TfoServerStopped::TfoServerStopped(const QString& text, const QStringList& lost,
                                   std::function<QString()> choosePath, QWidget* parent)
    : QDialog(parent), lost_(lost), choosePath_(std::move(choosePath)) {
    setObjectName(QStringLiteral("TfoServerStopped"));
    // Closing deletes the dialog, so it must be made with new and no pointer to it kept past the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Сервер остановил базу данных"));
    auto* layout = new QVBoxLayout(this);
    auto* laText = new QLabel(text, this);
    laText->setObjectName(QStringLiteral("laText"));
    laText->setWordWrap(true);
    laText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(laText);
    auto* laLost = new QLabel(
        lost.isEmpty() ? tr("Неподтверждённых операторов не было.")
                       : tr("Отменены сервером, не сохранены операторы (%1):").arg(lost.size()),
        this);
    layout->addWidget(laLost);
    auto* meLost = new QPlainTextEdit(this);
    meLost->setObjectName(QStringLiteral("meLost"));
    meLost->setReadOnly(true);
    meLost->setPlainText(lost.join(QLatin1Char('\n')));
    // With no statements the list is hidden and buSave disabled, leaving the label to say that
    // nothing was lost.
    meLost->setVisible(!lost.isEmpty());
    layout->addWidget(meLost);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buSave = new QPushButton(tr("Сохранить как сценарий..."), this);
    buSave->setObjectName(QStringLiteral("buSave"));
    buSave->setEnabled(!lost.isEmpty());
    buttons->addWidget(buSave);
    auto* buClose = new QPushButton(tr("Закрыть"), this);
    buClose->setObjectName(QStringLiteral("buClose"));
    buClose->setDefault(true);
    buttons->addWidget(buClose);
    layout->addLayout(buttons);
    // buSaveClick throws when writing fails, and an exception must not leave a Qt slot.
    connect(buSave, &QPushButton::clicked, this, guarded([this] { buSaveClick(); }));
    connect(buClose, &QPushButton::clicked, this, &QDialog::close);
    resize(520, 360);
}

void TfoServerStopped::buSaveClick() {
    QString path = choosePath_ ? choosePath_()
                               : QFileDialog::getSaveFileName(this, tr("Сохранить операторы"),
                                                              QStringLiteral("lost.sql"),
                                                              tr("Сценарий SQL (*.sql)"));
    if (path.isEmpty())
        return;
    // Completes a bare name: "lost" becomes "lost.sql", while "lost.txt" keeps its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sql");
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(session::lostWorkScript(lost_).toUtf8()) < 0 || !file.commit())
        throw Error(tr("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}

} // namespace kestrel::ui
