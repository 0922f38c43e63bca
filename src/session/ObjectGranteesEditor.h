#pragma once

#include "editor/Grantee.h"
#include "editor/ObjectGrantees.h"
#include "editor/RowList.h"
#include "session/Operation.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

namespace kestrel::session {

class Session;

// The grantees of one object of the session's rows, with no display: a row per grantee that
// holds something on it (editor::readObjectGranteeRecords, one query), editable as the session's
// own rows are. Their statements go through the session's statement host, so they are in its log
// and its working transaction (commit and roll back keep or undo them with the rest). After a
// change a row is read again from the server, in the working transaction, with the session's
// reading of one row; so is the session's own row of the object, which then shows the change
// when it concerns the session's grantee (itself, its roles or PUBLIC).
class ObjectGranteesEditor {
public:
    // The grantees of the object of the session's row `objectRow`, which must exist and be of a
    // kind that has them (editor::hasObjectGrantees); nothing is read yet. `session` must
    // outlive the editor, and its rows must not be remade meanwhile.
    ObjectGranteesEditor(Session& session, int objectRow);
    ObjectGranteesEditor(const ObjectGranteesEditor&) = delete;
    ObjectGranteesEditor& operator=(const ObjectGranteesEditor&) = delete;

    int objectRow() const { return objectRow_; }
    editor::ObjectKind kind() const { return host_.kind(); }
    // The object's name without its padding.
    QString objectName() const;
    editor::ObjectGranteeHost& host() { return host_; }
    editor::RowList& rows() { return rows_; }
    // The grantee of row `index`.
    const editor::Grantee& granteeOf(int index) const { return host_.grantees().at(size_t(index)); }

    // Reads every grantee's records on the object anew, in the working transaction (the rows
    // are made again; the grantees added stay). Expects the session connected, from ODS 12.
    // Throws Error; the rows are then empty.
    void read();
    // read() as an operation the window does not wait for: the records (and the role graph,
    // when it must be read again) are read on the client library's thread, and the rows made of
    // them on `receiver`'s thread, where `done` then gets the failure (null for none; the rows
    // are then empty), unless `receiver` is gone by then. The rows stay as they were until then.
    // Nothing else may read or send through the session meanwhile.
    void readThen(QObject* receiver, std::function<void(std::exception_ptr)> done);

    // Adds a grantee that may hold nothing yet: the one that `text` of `kind` stands for, as the
    // session reads a typed name (Session::granteeOf: the blanks around it dropped, a delimited
    // name exactly, a name the server listed as it is; of the kind given), and reads the rows
    // again. Returns its row. Throws Error with a message, adding nothing, when no statement can
    // name the text or it is longer than a grantee's name can be in the database.
    int add(const QString& text, editor::GranteeKind kind);
    // add() with the rows read again by readThen: `done` gets the grantee's row (or the failure
    // add() throws), before the call returns when nothing is read (the text refused, or a
    // grantee with a row already).
    void addThen(QObject* receiver, const QString& text, editor::GranteeKind kind,
                 std::function<void(Outcome<int>&)> done);

    // The columns of the object (a table or view), in their order. Throws Error.
    QStringList columns();
    // columns() as an operation (Session::columnsOfThen).
    void columnsThen(QObject* receiver, std::function<void(Outcome<QStringList>&)> done);
    // What a grantee to add can be chosen from: the session's grantees (Session::grantees) and
    // every routine, trigger and view of the database (Session::codeGrantees). Throws Error when
    // those cannot be read.
    std::vector<editor::Grantee> candidates();
    // The candidates known now, with no reading: the session's grantees, and its routines,
    // triggers and views once they are read (candidatesRead).
    std::vector<editor::Grantee> knownCandidates() const;
    bool candidatesRead() const;
    // Reads the routines, triggers and views off the window's thread
    // (Session::readCodeGranteesThen): `done` gets the failure on `receiver`'s thread.
    void readCandidatesThen(QObject* receiver, std::function<void(std::exception_ptr)> done);

private:
    // The grantee that add() adds for `text` of `kind`. Throws Error as add() does.
    editor::Grantee granteeToAdd(const QString& text, editor::GranteeKind kind) const;
    // What a change of row `index` reads again: that row and the session's row of the object.
    editor::RowReading readingAfter(int index);

    Session& session_;
    int objectRow_;
    editor::ObjectGranteeHost host_;
    editor::RowList rows_;
    std::vector<editor::Grantee> added_;
};

} // namespace kestrel::session
