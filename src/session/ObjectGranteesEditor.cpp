#include "session/ObjectGranteesEditor.h"
#include <QCoreApplication>

#include "core/Error.h"
#include "editor/PrivilegeReader.h"
#include "editor/PrivilegeStatement.h"
#include "session/Session.h"

namespace kestrel::session {

ObjectGranteesEditor::ObjectGranteesEditor(Session& session, int objectRow)
    : session_(session), objectRow_(objectRow),
      host_(session.host, session.rows.at(objectRow).Kind,
            session.rows.at(objectRow).laTableName.caption),
      rows_(host_), query_(session.dbMain, session.trMain) {
    query_.setDialect(session.dialect());
    editor::setUpObjectGranteesQuery(query_, session.odsMajorVersion());
    host_.setReread([this](int index) { return readingAfter(index); });
}

QString ObjectGranteesEditor::objectName() const {
    return editor::withoutTrailingBlanks(host_.object());
}

void ObjectGranteesEditor::read() {
    editor::readObjectGrantees(rows_, host_, query_, added_, session_.grantees(),
                               session_.roleGraph());
}

int ObjectGranteesEditor::add(const QString& text, editor::GranteeKind kind) {
    // Refused as the rows' statements would refuse it, before anything is added.
    session_.host.granteeNameOf(text);
    const editor::Grantee grantee = session_.granteeOf(text, kind);
    const int limit = Session::maxUserNameLength(session_.odsMajorVersion());
    if (grantee.name.toUcs4().size() > limit)
        throw Error(QCoreApplication::translate("ObjectGranteesEditor",
                                                "Имя «%1» длиннее %2 символов: в этой базе "
                                                "данных такого получателя прав быть не может.")
                        .arg(grantee.name)
                        .arg(limit));
    if (const int row = host_.rowOf(grantee); row >= 0)
        return row;
    added_.push_back(grantee);
    read();
    return host_.rowOf(grantee);
}

QStringList ObjectGranteesEditor::columns() {
    return session_.columnsOf(objectRow_);
}

std::vector<editor::Grantee> ObjectGranteesEditor::candidates() {
    std::vector<editor::Grantee> all = session_.grantees();
    const std::vector<editor::Grantee>& code = session_.codeGrantees();
    all.insert(all.end(), code.begin(), code.end());
    return all;
}

editor::RowReading ObjectGranteesEditor::readingAfter(int index) {
    return editor::bothReadings(session_.rowDetailsReading(rows_, granteeOf(index), index),
                                session_.rowReading(objectRow_));
}

} // namespace kestrel::session
