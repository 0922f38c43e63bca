/*
 * Gives tests a direct connection to a database through the Firebird C API: it creates or attaches
 * one, runs statements and reads rows as text. Each call fills a status vector, which check turns
 * into an Error, except in destructors, which must not throw. Statements and queries run in a
 * LocalTransaction that rolls back unless committed; runUncommitted instead hands its open
 * transaction to the connection, which keeps it until rollBack, the next runUncommitted or the
 * destructor.
 */
#include "support/AdminConnection.h"

#include "core/Error.h"

#include <ibase.h>

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace kestrel::test {

namespace {

// An error is a vector that starts with 1 and a code other than 0; a vector with code 0, as for a
// bare warning, passes. fb_interpret moves the cursor on by one message at each call and returns 0
// at the end.
void check(const ISC_STATUS* status) {
    if (status[0] != 1 || status[1] == 0)
        return;
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << QString::fromUtf8(buffer);
    throw Error(lines.join(QStringLiteral(" / ")));
}

// After a version byte each item is a tag, a length and the bytes: the user SYSDBA gives its tag,
// 6 and six letters. The length takes one byte, so a value may have at most 255 bytes in UTF-8.
QByteArray parameterBlock(const QString& user, const QString& password) {
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    for (const auto& [tag, value] : {std::pair{isc_dpb_user_name, user.toUtf8()},
                                     std::pair{isc_dpb_password, password.toUtf8()}}) {
        dpb.append(char(tag));
        dpb.append(char(value.size()));
        dpb.append(value);
    }
    return dpb;
}

// The transaction existence block of isc_start_multiple (not declared by ibase.h).
struct TransactionBlock {
    // The API reads this memory directly, so the order and types of the fields must stay as they
    // are. A length of 0 with no options asks for the default transaction.
    isc_db_handle* database;
    int optionsLength;
    const char* options;
};

// One transaction on the connection; rolled back unless committed.
class LocalTransaction {
public:
    explicit LocalTransaction(isc_db_handle* db) {
        ISC_STATUS status[20];
        TransactionBlock teb{db, 0, nullptr};
        isc_start_multiple(status, &handle, 1, &teb);
        check(status);
    }
    // A handle of 0 means that the transaction was committed or handed over. The status is not
    // checked, because throwing here during another error would end the program.
    ~LocalTransaction() {
        if (handle) {
            ISC_STATUS status[20];
            isc_rollback_transaction(status, &handle);
        }
    }
    // Success sets the handle to 0; after a failure it stays set, and the destructor rolls back.
    void commit() {
        ISC_STATUS status[20];
        isc_commit_transaction(status, &handle);
        check(status);
    }
    isc_tr_handle handle = 0;
};

struct FreeSqlda {
    void operator()(XSQLDA* sqlda) const { std::free(sqlda); }
};

// The length macro counts room for the header and count columns. calloc zeroes it all, and its
// memory must go back through free, hence the deleter. sqln tells the API how many columns fit.
std::unique_ptr<XSQLDA, FreeSqlda> makeSqlda(int count) {
    std::unique_ptr<XSQLDA, FreeSqlda> sqlda(
        static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count))));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(count);
    return sqlda;
}

} // namespace

AdminConnection AdminConnection::create(const QString& path, const QString& user,
                                        const QString& password, int dialect) {
    const QByteArray sql = QStringLiteral("create database '%1' user '%2' password '%3' "
                                          "page_size 4096 default character set NONE")
                               .arg(path, user, password)
                               .toUtf8();
    {
        // This first connection lives only in the block: its destructor detaches before the
        // database is attached again with other parameters.
        AdminConnection created;
        ISC_STATUS status[20];
        isc_tr_handle transaction = 0;
        isc_db_handle db = 0;
        // CREATE DATABASE runs with no connection and no transaction; the call itself fills in the
        // new database handle.
        isc_dsql_execute_immediate(status, &db, &transaction, 0, sql.constData(),
                                   static_cast<unsigned short>(dialect), nullptr);
        check(status);
        created.handle_ = db;
    }
    QByteArray dpb = parameterBlock(user, password);
    // One more item: tag, length 1, value 0, which turns forced writes off, so the server does not
    // wait for the disk at each write.
    dpb.append(char(isc_dpb_force_write));
    dpb.append(char(1));
    dpb.append(char(0));
    AdminConnection connection;
    connection.dialect_ = dialect;
    const QByteArray name = path.toUtf8();
    ISC_STATUS status[20];
    isc_db_handle db = 0;
    isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData());
    check(status);
    connection.handle_ = db;
    return connection;
}

AdminConnection::AdminConnection(const QString& path, const QString& user, const QString& password,
                                 int dialect)
    : dialect_(dialect) {
    attach(path, user, password);
}

void AdminConnection::attach(const QString& path, const QString& user, const QString& password) {
    const QByteArray dpb = parameterBlock(user, password);
    const QByteArray name = path.toUtf8();
    ISC_STATUS status[20];
    isc_db_handle db = 0;
    isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData());
    check(status);
    // Set only after the check, so a failed attach leaves no handle to detach.
    handle_ = db;
}

AdminConnection::AdminConnection(AdminConnection&& other) noexcept
    : handle_(other.handle_), uncommitted_(other.uncommitted_), dialect_(other.dialect_) {
    // The source gives up both handles, so its destructor neither rolls back nor detaches what now
    // belongs to the new object.
    other.handle_ = 0;
    other.uncommitted_ = 0;
}

// The rollback comes first because the server refuses to detach while a transaction is open. Its
// error is swallowed, and the detach is tried all the same.
AdminConnection::~AdminConnection() {
    try {
        rollBack();
    } catch (const Error&) {
    }
    if (handle_) {
        ISC_STATUS status[20];
        isc_db_handle db = handle_;
        isc_detach_database(status, &db);
    }
}

void AdminConnection::run(const QStringList& statements) {
    isc_db_handle db = handle_;
    for (const QString& statement : statements) {
        // Each statement has its own transaction, committed before the next, so a later one can
        // use a table made by an earlier one. A failure throws: earlier statements stay committed,
        // later ones do not run.
        LocalTransaction transaction(&db);
        const QByteArray sql = statement.toUtf8();
        ISC_STATUS status[20];
        isc_dsql_execute_immediate(status, &db, &transaction.handle, 0, sql.constData(),
                                   static_cast<unsigned short>(dialect_), nullptr);
        check(status);
        transaction.commit();
    }
}

void AdminConnection::runUncommitted(const QStringList& statements) {
    // Only one open transaction is kept, so the former one ends first.
    rollBack();
    isc_db_handle db = handle_;
    LocalTransaction transaction(&db);
    for (const QString& statement : statements) {
        const QByteArray sql = statement.toUtf8();
        ISC_STATUS status[20];
        isc_dsql_execute_immediate(status, &db, &transaction.handle, 0, sql.constData(),
                                   static_cast<unsigned short>(dialect_), nullptr);
        check(status);
    }
    // Taking the handle leaves 0 behind, so the destructor of the local object does not roll back.
    // If a statement throws earlier, this is not reached and all are undone together.
    uncommitted_ = std::exchange(transaction.handle, 0);
}

void AdminConnection::rollBack() {
    if (!uncommitted_)
        return;
    ISC_STATUS status[20];
    isc_tr_handle transaction = uncommitted_;
    // Cleared before the call, so a failed rollback is not tried again by the destructor.
    uncommitted_ = 0;
    isc_rollback_transaction(status, &transaction);
    check(status);
}

namespace {

// The column `var` of the row just fetched, as text; `trimmed`: blanks taken from both ends,
// else from the end only.
QString columnText(const XSQLVAR& var, const QString& select, bool trimmed) {
    // The low bit of the type marks a nullable column; only then is the indicator read, where a
    // negative number means NULL. The switch below clears that bit, so 449 is handled as 448,
    // SQL_VARYING.
    if ((var.sqltype & 1) && *var.sqlind < 0)
        return QString();
    const auto text = [&](const char* bytes, int length) {
        QString value = QString::fromUtf8(bytes, length);
        if (trimmed)
            return value.trimmed();
        // CHAR values come padded with blanks to their full width: "  ab  " becomes "  ab" here
        // and "ab" when trimmed.
        qsizetype end = value.size();
        while (end > 0 && value[end - 1] == u' ')
            --end;
        value.truncate(end);
        return value;
    };
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
        return text(var.sqldata, var.sqllen);
    case SQL_VARYING: {
        // A VARYING value starts with a two-byte length, followed by the text.
        short length;
        std::memcpy(&length, var.sqldata, sizeof length);
        return text(var.sqldata + 2, length);
    }
    case SQL_SHORT:
        return QString::number(*reinterpret_cast<const short*>(var.sqldata));
    case SQL_LONG:
        return QString::number(*reinterpret_cast<const ISC_LONG*>(var.sqldata));
    case SQL_INT64:
        return QString::number(*reinterpret_cast<const ISC_INT64*>(var.sqldata));
    default:
        throw Error(QStringLiteral("Column type %1 not handled by the fixtures; cast it in: %2")
                        .arg(var.sqltype)
                        .arg(select));
    }
}

} // namespace

QStringList AdminConnection::column(const QString& select) {
    QStringList values;
    // first() has something to take because fetch throws for a statement without columns and reads
    // one column here.
    for (const QStringList& row : fetch(select, 1, true))
        values << row.first();
    return values;
}

QList<QStringList> AdminConnection::rows(const QString& select) {
    // -1 asks for all columns; leading blanks stay.
    return fetch(select, -1, false);
}

QList<QStringList> AdminConnection::fetch(const QString& select, int columns, bool trimmed) {
    isc_db_handle db = handle_;
    LocalTransaction transaction(&db);
    ISC_STATUS status[20];
    isc_stmt_handle statement = 0;
    isc_dsql_allocate_statement(status, &db, &statement);
    check(status);
    // Declared after the transaction and so destroyed before it: the statement is dropped first,
    // also when a check throws.
    struct Drop {
        isc_stmt_handle* handle;
        ~Drop() {
            ISC_STATUS status[20];
            isc_dsql_free_statement(status, handle, DSQL_drop);
        }
    } drop{&statement};

    // One slot is enough to learn the number of columns. With three, sqld is 3 and sqln 1, so a
    // larger area is made and described anew.
    auto sqlda = makeSqlda(1);
    const QByteArray sql = select.toUtf8();
    isc_dsql_prepare(status, &transaction.handle, &statement, 0, sql.constData(),
                     static_cast<unsigned short>(dialect_), sqlda.get());
    check(status);
    if (sqlda->sqld < 1)
        throw Error(QStringLiteral("Not a SELECT: ") + select);
    if (sqlda->sqld > sqlda->sqln) {
        sqlda = makeSqlda(sqlda->sqld);
        isc_dsql_describe(status, &statement, 1, sqlda.get());
        check(status);
    }
    std::vector<std::vector<char>> buffers(size_t(sqlda->sqld));
    std::vector<short> nulls(size_t(sqlda->sqld));
    for (int i = 0; i < sqlda->sqld; ++i) {
        XSQLVAR& var = sqlda->sqlvar[i];
        // sqllen leaves out the two length bytes of a VARYING; the extra 8 make room for them.
        // Both vectors have their full size beforehand, so the pointers stored here stay valid.
        buffers[size_t(i)].resize(size_t(var.sqllen) + 8);
        var.sqldata = buffers[size_t(i)].data();
        var.sqlind = &nulls[size_t(i)];
    }
    isc_dsql_execute(status, &transaction.handle, &statement, 1, nullptr);
    check(status);
    const int read = columns < 0 ? sqlda->sqld : std::min<int>(columns, sqlda->sqld);
    QList<QStringList> rows;
    for (;;) {
        const ISC_STATUS fetched = isc_dsql_fetch(status, &statement, 1, sqlda.get());
        // 100 marks the end of the rows and is no error, so it is tested before check.
        if (fetched == 100)
            break;
        check(status);
        QStringList row;
        for (int i = 0; i < read; ++i)
            row << columnText(sqlda->sqlvar[i], select, trimmed);
        rows << row;
    }
    return rows;
}

} // namespace kestrel::test
