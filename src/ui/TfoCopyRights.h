#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

namespace kestrel::ui {

// The dialog "Скопировать права": the grantee whose rights are copied (cbTemplate, chosen from
// the names given), the preview of the statements that the copy would send (meStatements, one a
// line, with their count in laCount), and buOK "Отправить" (enabled only when there is something
// to send) and buCancel "Отмена". The preview is computed by `plan` for every choice; a failure
// of it is shown in the error box and leaves nothing to send. The dialog sends nothing itself.
class TfoCopyRights : public QDialog {
    Q_OBJECT
public:
    using Plan = std::function<QStringList(const QString& templateText)>;

    // `grantee`: the chosen grantee's text, which the rights go to; `names`: the list to choose
    // the template from (the grantee itself left out by the caller). Plans the first name.
    TfoCopyRights(QWidget* parent, const QString& grantee, const QStringList& names, Plan plan);

    // The statements of the current preview (empty when nothing is to be sent).
    const QStringList& statements() const { return statements_; }

    QLabel* laTemplate;
    QComboBox* cbTemplate;
    QLabel* laCount;
    QPlainTextEdit* meStatements;
    QPushButton* buOK;
    QPushButton* buCancel;

private:
    void cbTemplateChange();

    QString grantee_;
    Plan plan_;
    QStringList statements_;
};

} // namespace kestrel::ui
