#pragma once

#include "session/Operation.h"
#include "ui/WorkDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

namespace kestrel::ui {

// The dialog "Скопировать права": the grantee whose rights are copied (cbTemplate, chosen from
// the names given), the preview of the statements that the copy would send (meStatements, one a
// line, with their count in laCount), and buOK "Отправить" (enabled only when there is something
// to send) and buCancel "Отмена". The preview is computed by `plan` for every choice, an
// operation the dialog does not wait for (WorkDialog: locked until it is answered); a failure of
// it is shown in the error box and leaves nothing to send. The dialog sends nothing itself.
class TfoCopyRights : public WorkDialog {
    Q_OBJECT
public:
    // Starts the preview's statements for `templateText`; `done` then gets them (or the failure)
    // on the application's thread, unless `receiver` is gone by then; it may be called before the
    // plan returns.
    using Planned = std::function<void(session::Outcome<QStringList>&)>;
    using Plan = std::function<void(QObject* receiver, const QString& templateText, Planned done)>;

    // `grantee`: the chosen grantee's text, which the rights go to; `names`: the list to choose
    // the template from (the grantee itself left out by the caller); `wait` and `database`: the
    // server's wait window and the connection its Отмена cancels (WorkDialog::setServerWait).
    // Plans the first name.
    TfoCopyRights(QWidget* parent, const QString& grantee, const QStringList& names, Plan plan,
                  ServerWait* wait = nullptr, const db::Database* database = nullptr);

    // The statements of the current preview (empty when nothing is to be sent, or while it is
    // read).
    const QStringList& statements() const { return statements_; }

    QLabel* laTemplate;
    QComboBox* cbTemplate;
    QLabel* laCount;
    QPlainTextEdit* meStatements;
    QPushButton* buOK;
    QPushButton* buCancel;

private:
    void cbTemplateChange();
    // Shows the preview `planned` for `name`, or its failure.
    void showPlan(const QString& name, session::Outcome<QStringList>& planned);

    QString grantee_;
    Plan plan_;
    int out_ = 0;       // the plans out
    quint64 plans_ = 0; // the last plan started: its answer is shown
    QStringList statements_;
};

} // namespace kestrel::ui
