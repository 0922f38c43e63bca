/*
 * Keeps the rows of those who hold rights on one object, and reads them again when asked or when a
 * grantee is added. Both ways of reading run the same query on the session's main connection and
 * transaction, then make the rows from the records, the grantees added by hand and the session's
 * grantees and role graph. The calls ending in "Then" do their reading as an operation and hand
 * the result to a callback. Grantees added by hand are kept apart from the records, so a new
 * reading does not lose them.
 */
#include "session/ObjectGranteesEditor.h"
#include <QCoreApplication>

#include "core/Error.h"
#include "db/Query.h"
#include "editor/PrivilegeReader.h"
#include "editor/PrivilegeStatement.h"
#include "session/Session.h"

namespace kestrel::session {

// The order of the members in the class matters: host_ must be built before rows_, which is made
// with it.
ObjectGranteesEditor::ObjectGranteesEditor(Session& session, int objectRow)
    : session_(session), objectRow_(objectRow),
      host_(session.host(), session.rows().at(objectRow).Kind,
            session.rows().at(objectRow).laTableName.caption),
      rows_(host_) {
    // The callback holds this editor's address, one reason why the class must not be copied.
    host_.setReread([this](int index) { return readingAfter(index); });
}

QString ObjectGranteesEditor::objectName() const {
    return editor::withoutTrailingBlanks(host_.object());
}

namespace {

// The records on `object` of `kind`, through a query of its own on the session's working
// connection.
std::vector<editor::ObjectGranteeRecord> readRecords(Session& session, editor::ObjectKind kind,
                                                     const QString& object) {
    // Reading in the session's main transaction lets the records include changes sent in it but
    // not yet committed.
    db::Query query(session.dbMain(), session.trMain());
    query.setDialect(session.dialect());
    editor::setUpObjectGranteesQuery(query, session.odsMajorVersion());
    return editor::readObjectGranteeRecords(kind, object, query);
}

} // namespace

void ObjectGranteesEditor::read() {
    // Cleared before the query, so that when the query throws no rows of an earlier reading
    // remain.
    editor::clearObjectGrantees(rows_, host_);
    editor::makeObjectGranteeRows(rows_, host_, readRecords(session_, host_.kind(), host_.object()),
                                  added_, session_.grantees(), session_.roleGraph());
}

void ObjectGranteesEditor::readThen(QObject* receiver,
                                    std::function<void(std::exception_ptr)> done) {
    // The kind and name are copied into the work, which therefore does not touch host_ from the
    // other thread. The second function uses this editor, and only a missing receiver keeps it
    // from running, so the editor must live as long as the receiver can be called.
    runOperation(
        receiver,
        [&session = session_, kind = host_.kind(), object = host_.object()] {
            // The role graph's reading too, when it must be read again: here, not on the
            // window's thread.
            session.roleGraph();
            return readRecords(session, kind, object);
        },
        [this, done = std::move(done)](Outcome<std::vector<editor::ObjectGranteeRecord>>& read) {
            std::exception_ptr failure = read.failure;
            // Only a failure of the reading is told to the session here; one from making the rows
            // below goes to `done` alone.
            session_.noteFailure(failure);
            if (!failure) {
                try {
                    editor::makeObjectGranteeRows(rows_, host_, *read.value, added_,
                                                  session_.grantees(), session_.roleGraph());
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            // Covers both kinds of failure, and comes before `done`, which must find the rows
            // empty rather than old or half made.
            if (failure)
                editor::clearObjectGrantees(rows_, host_);
            done(failure);
        });
}

editor::Grantee ObjectGranteesEditor::granteeToAdd(const QString& text,
                                                   editor::GranteeKind kind) const {
    // Refused as the rows' statements would refuse it, before anything is added.
    session_.host().granteeNameOf(text);
    const editor::Grantee grantee = session_.granteeOf(text, kind);
    const int limit = Session::maxUserNameLength(session_.odsMajorVersion());
    // Counted in code points, not UTF-16 units: a character outside the basic plane takes two
    // units in a QString but counts once here. A name of exactly `limit` characters passes.
    if (grantee.name.toUcs4().size() > limit)
        throw Error(QCoreApplication::translate("ObjectGranteesEditor",
                                                "Имя «%1» длиннее %2 символов: в этой базе "
                                                "данных такого получателя прав быть не может.")
                        .arg(grantee.name)
                        .arg(limit));
    return grantee;
}

int ObjectGranteesEditor::add(const QString& text, editor::GranteeKind kind) {
    const editor::Grantee grantee = granteeToAdd(text, kind);
    // A grantee with a row already is not added twice, and no query is sent for it.
    if (const int row = host_.rowOf(grantee); row >= 0)
        return row;
    // Added before the reading, because a grantee without records gets its row from this list;
    // only then can rowOf find it.
    added_.push_back(grantee);
    read();
    return host_.rowOf(grantee);
}

void ObjectGranteesEditor::addThen(QObject* receiver, const QString& text, editor::GranteeKind kind,
                                   std::function<void(Outcome<int>&)> done) {
    Outcome<int> added;
    try {
        const editor::Grantee grantee = granteeToAdd(text, kind);
        if (const int row = host_.rowOf(grantee); row >= 0) {
            added.value = row;
        } else {
            added_.push_back(grantee);
            // `done` is copied into the callback, not moved, so that it can still be called below
            // if starting the reading throws.
            readThen(receiver, [this, grantee, done](std::exception_ptr failure) {
                Outcome<int> read;
                if (failure)
                    read.failure = failure;
                else
                    read.value = host_.rowOf(grantee);
                done(read);
            });
            // From here the callback above reports the result; going on would call `done` a second
            // time.
            return;
        }
    } catch (...) {
        added.failure = std::current_exception();
    }
    // Outside the try block, so an exception thrown by `done` itself is not caught and reported to
    // it again.
    done(added);
}

QStringList ObjectGranteesEditor::columns() {
    return session_.columnsOf(objectRow_);
}

void ObjectGranteesEditor::columnsThen(QObject* receiver,
                                       std::function<void(Outcome<QStringList>&)> done) {
    session_.columnsOfThen(receiver, objectRow_, std::move(done));
}

std::vector<editor::Grantee> ObjectGranteesEditor::candidates() {
    std::vector<editor::Grantee> all = session_.grantees();
    const std::vector<editor::Grantee>& code = session_.codeGrantees();
    all.insert(all.end(), code.begin(), code.end());
    return all;
}

std::vector<editor::Grantee> ObjectGranteesEditor::knownCandidates() const {
    std::vector<editor::Grantee> all = session_.grantees();
    // Checked first because asking for the code grantees could otherwise start a reading, which
    // this call promises not to do.
    if (session_.codeGranteesRead()) {
        const std::vector<editor::Grantee>& code = session_.codeGrantees();
        all.insert(all.end(), code.begin(), code.end());
    }
    return all;
}

bool ObjectGranteesEditor::candidatesRead() const {
    return session_.codeGranteesRead();
}

void ObjectGranteesEditor::readCandidatesThen(QObject* receiver,
                                              std::function<void(std::exception_ptr)> done) {
    session_.readCodeGranteesThen(receiver, std::move(done));
}

// Joins two readings, since one change can show in two places: the grantee's row here and the
// object's row in the session's own list.
editor::RowReading ObjectGranteesEditor::readingAfter(int index) {
    return editor::bothReadings(session_.rowDetailsReading(rows_, granteeOf(index), index),
                                session_.rowReading(objectRow_));
}

} // namespace kestrel::session
