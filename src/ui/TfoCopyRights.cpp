#include "ui/TfoCopyRights.h"

#include "core/Error.h"
#include "editor/CopyRights.h"
#include "ui/KestrelApplication.h"

namespace kestrel::ui {

TfoCopyRights::TfoCopyRights(QWidget* parent, const QString& grantee, const QStringList& names,
                             Plan plan, ServerWait* wait, const db::Database* database)
    : WorkDialog(parent), grantee_(grantee), plan_(std::move(plan)) {
    setServerWait(wait, database);
    setObjectName(QStringLiteral("foCopyRights"));
    setWindowTitle(tr("Скопировать права"));
    resize(460, 340);

    laTemplate =
        new QLabel(tr("Дать %1 права пользователя или роли:").arg(grantee.trimmed()), this);
    laTemplate->setObjectName(QStringLiteral("laTemplate"));
    laTemplate->setGeometry(8, 8, 444, 16);
    cbTemplate = new QComboBox(this);
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    cbTemplate->setGeometry(8, 26, 241, 22);
    cbTemplate->addItems(names);
    laCount = new QLabel(this);
    laCount->setObjectName(QStringLiteral("laCount"));
    laCount->setGeometry(8, 54, 444, 30);
    laCount->setWordWrap(true);
    meStatements = new QPlainTextEdit(this);
    meStatements->setObjectName(QStringLiteral("meStatements"));
    meStatements->setReadOnly(true);
    meStatements->setLineWrapMode(QPlainTextEdit::NoWrap);
    meStatements->setGeometry(8, 88, 444, 208);
    buOK = new QPushButton(tr("Отправить"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setGeometry(276, 306, 85, 25);
    buCancel = new QPushButton(tr("Отмена"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buCancel->setGeometry(367, 306, 85, 25);
    buOK->setDefault(true);

    connect(buOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbTemplate, &QComboBox::currentIndexChanged, this, [this] { cbTemplateChange(); });
    cbTemplateChange();
}

void TfoCopyRights::cbTemplateChange() {
    statements_.clear();
    const QString name = cbTemplate->currentText();
    if (cbTemplate->currentIndex() < 0) {
        ++plans_;
        session::Outcome<QStringList> none;
        none.value.emplace();
        showPlan(name, none);
        return;
    }
    const quint64 plan = ++plans_;
    if (out_++ == 0)
        beginWork();
    plan_(this, name, [this, name, plan](session::Outcome<QStringList>& planned) {
        if (--out_ == 0)
            endWork();
        if (plan == plans_) // else a later choice's plan shows
            showPlan(name, planned);
    });
}

void TfoCopyRights::showPlan(const QString& name, session::Outcome<QStringList>& planned) {
    try {
        statements_ = planned.get();
    } catch (const std::exception& error) {
        statements_.clear();
        meStatements->clear();
        laCount->setText(QString());
        buOK->setEnabled(false);
        KestrelApplication::showException(error);
        return;
    }
    buOK->setEnabled(!statements_.isEmpty());
    if (statements_.isEmpty()) {
        laCount->setText(cbTemplate->currentIndex() >= 0 ? editor::copyNothingText(name, grantee_)
                                                         : QString());
        meStatements->clear();
        return;
    }
    laCount->setText(editor::copyPreviewText(name, grantee_, statements_.size()));
    meStatements->setPlainText(editor::scriptText(statements_));
}

} // namespace kestrel::ui
