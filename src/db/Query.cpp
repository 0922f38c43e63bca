#include "db/Query.h"

#include "core/Error.h"
#include "db/ColumnBuffers.h"
#include "db/NamedParameters.h"
#include "db/SessionMember.h"
#include "db/StatementHandle.h"
#include "db/StatusVector.h"
#include "db/TransactionImpl.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrel::db {

namespace {

// The longest string a parameter of the message format carries (VARCHAR's limit).
constexpr int MaxStringBytes = 32765;

QString columnName(const XSQLVAR& column) {
    return QString::fromUtf8(column.aliasname, column.aliasname_length).trimmed();
}

} // namespace

struct Query::Impl : SessionMember {
    struct Field {
        QString column;
        int width;
        int index = -1;
        QString value;
        bool read = false; // value holds the current record's text
    };
    // The text of `field` in the current record (empty at the end), made at the first asking.
    const QString& valueOf(Field& field);

    Impl(Database& database, Transaction& workingTransaction)
        : SessionMember(database), transaction(workingTransaction),
          statement(*database.impl().library) {}

    void release() noexcept override {
        statement.drop();
        prepared = false;
        cursorOpen = false;
        eof = true;
        startedTransaction = false;
    }

    // Prepares `text` unless it is the statement kept; true when it prepared.
    bool prepare(const QByteArray& text);
    void bindParameters(const NamedParameters& parsed);
    void resolveFields();
    void readRow();
    void close();
    // Closes the query for a new prepare or open; throws Error("Database is not connected")
    // when there is no connection to use.
    void closeForUse();

    Transaction& transaction;
    QStringList sql;
    std::vector<Field> fields;
    QHash<QString, QString> values;

    StatementHandle statement;
    Sqlda columns;
    Sqlda parameters{1};
    ColumnBuffers buffers;
    std::vector<QByteArray> parameterData;
    std::vector<short> parameterNulls;
    std::vector<int> parameterLimits; // per marker, as prepare() described it
    bool cursorOpen = false;
    bool eof = true;
    bool fetchEnded = false;  // the last fetch ahead reached the end of the records
    bool fetchWhole = false;  // setFetchWhole
    bool cursorFreed = false; // the whole result is fetched and the server's cursor closed
    static constexpr int FetchAheadRows = 100;
    bool startedTransaction = false;

    // The statement prepared on the attachment `preparedOn` from `preparedText` in
    // `preparedDialect`, its columns and parameters described; it is executed again while
    // these stay the same.
    bool prepared = false;
    QByteArray preparedText;
    unsigned short preparedDialect = 0;
    isc_db_handle preparedOn = 0;
};

bool Query::Impl::prepare(const QByteArray& text) {
    if (prepared && preparedText == text && preparedDialect == statement.dialect() &&
        preparedOn == session->handle)
        return false;
    prepared = false;
    statement.prepare(&session->handle, &transaction.impl().handle, text, columns);
    statement.describeParameters(parameters);
    // The longest value each marker takes, in bytes, as described: its column's length for a
    // string, the longest string the message format carries for anything else. Kept apart,
    // since binding a value writes over the marker's description.
    parameterLimits.assign(size_t(parameters.count()), MaxStringBytes);
    for (int i = 0; i < parameters.count(); ++i) {
        const int described = parameters[i].sqltype & ~1;
        if (described == SQL_TEXT || described == SQL_VARYING)
            parameterLimits[size_t(i)] = parameters[i].sqllen;
    }
    buffers.bind(columns);
    prepared = true;
    preparedText = text;
    preparedDialect = statement.dialect();
    preparedOn = session->handle;
    return true;
}

void Query::Impl::bindParameters(const NamedParameters& parsed) {
    const int count = parameters.count();
    parameterData.assign(size_t(count), QByteArray());
    parameterNulls.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        XSQLVAR& marker = parameters[i];
        const QString spelled = i < parsed.names().size() ? parsed.names()[i] : QString();
        const auto value = values.constFind(spelled.toUpper());
        const int limit = parameterLimits[size_t(i)];
        marker.sqltype = SQL_VARYING + 1;
        marker.sqlscale = 0;
        marker.sqlind = &parameterNulls[size_t(i)];
        if (value == values.constEnd()) {
            parameterNulls[size_t(i)] = -1;
            marker.sqllen = 0;
            parameterData[size_t(i)] = QByteArray(int(sizeof(short)), '\0');
        } else {
            const QByteArray bytes = value->toUtf8();
            if (bytes.size() > limit)
                throw Error(QCoreApplication::translate(
                                "Query", "Значение параметра %1 длиннее допустимого (длина в "
                                         "байтах: %2, наибольшая: %3). Запрос не выполнен.")
                                .arg(spelled)
                                .arg(bytes.size())
                                .arg(limit));
            const unsigned short length = static_cast<unsigned short>(bytes.size());
            QByteArray& data = parameterData[size_t(i)];
            data.resize(int(sizeof length));
            std::memcpy(data.data(), &length, sizeof length);
            data.append(bytes);
            marker.sqllen = static_cast<ISC_SHORT>(length);
        }
        marker.sqldata = parameterData[size_t(i)].data();
    }
}

void Query::Impl::resolveFields() {
    for (Field& field : fields) {
        field.index = -1;
        for (int i = 0; i < columns.count() && field.index < 0; ++i)
            if (columnName(columns[i]).compare(field.column, Qt::CaseInsensitive) == 0)
                field.index = i;
        if (field.index < 0)
            throw Error(QStringLiteral("Field %1 not found").arg(field.column));
    }
}

void Query::Impl::readRow() {
    // The records come from the client thread a batch at a time, so that a long result costs
    // the asking thread few hand-overs.
    if (!buffers.takeKept()) {
        buffers.dropKept();
        if (!fetchEnded) {
            fetchEnded = !statement.fetchAhead(
                columns, buffers, fetchWhole ? std::numeric_limits<int>::max() : FetchAheadRows);
            if (fetchEnded && fetchWhole) {
                statement.closeCursor();
                cursorFreed = true;
            }
        }
        eof = !buffers.takeKept();
    }
    for (Field& field : fields)
        field.read = false;
}

const QString& Query::Impl::valueOf(Field& field) {
    if (!field.read) {
        field.value = eof ? QString() : ColumnBuffers::text(columns[field.index], field.width);
        field.read = true;
    }
    return field.value;
}

void Query::Impl::closeForUse() {
    close();
    if (!session)
        throw Error(QStringLiteral("Database is not connected"));
    session->requireConnected();
}

void Query::Impl::close() {
    for (Field& field : fields) // the record read last stays readable after closing
        valueOf(field);
    if (cursorOpen) {
        cursorOpen = false;
        eof = true;
        buffers.dropKept();
        if (!cursorFreed)
            statement.closeCursor();
    }
    if (startedTransaction) {
        startedTransaction = false;
        if (transaction.active())
            transaction.impl().commit();
    }
}

Query::Query(Database& database, Transaction& transaction)
    : d(std::make_unique<Impl>(database, transaction)) {}

Query::~Query() {
    try {
        d->close();
    } catch (const Error&) {
    }
}

QStringList& Query::sql() {
    return d->sql;
}

void Query::addField(const QString& column, int width) {
    d->fields.push_back({column, width, -1, {}});
}

void Query::clearFields() {
    d->fields.clear();
}

void Query::setParam(const QString& name, const QString& value) {
    d->values.insert(name.toUpper(), value);
}

void Query::setFetchWhole(bool whole) {
    d->fetchWhole = whole;
}

void Query::setDialect(int dialect) {
    d->statement.setDialect(static_cast<unsigned short>(dialect));
}

int Query::dialect() const {
    return d->statement.dialect();
}

namespace {

NamedParameters joinedText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return NamedParameters(text);
}

} // namespace

void Query::prepare() {
    d->closeForUse();
    if (!d->transaction.impl().active())
        throw Error(QStringLiteral("Transaction is not active"));
    d->prepare(joinedText(d->sql).text().toUtf8());
}

void Query::open() {
    d->closeForUse();
    Transaction::Impl& transaction = d->transaction.impl();
    if (!transaction.active()) {
        transaction.start();
        d->startedTransaction = true;
    }
    const NamedParameters parsed = joinedText(d->sql);
    const QByteArray bytes = parsed.text().toUtf8();
    // A kept statement that fails is prepared and executed once more, so that a failure (say,
    // of a lost connection) is the one a fresh prepare reports. (Over TCP the execution of a
    // select reaches the server with the first fetch.)
    for (bool kept = !d->prepare(bytes);; kept = !d->prepare(bytes)) {
        d->bindParameters(parsed);
        d->resolveFields();
        try {
            d->statement.execute(&transaction.handle,
                                 d->parameters.count() ? d->parameters.get() : nullptr);
            d->cursorOpen = true;
            d->fetchEnded = false;
            d->cursorFreed = false;
            d->buffers.dropKept();
            d->readRow();
            return;
        } catch (const Error& failure) {
            d->cursorOpen = false;
            d->eof = true;
            d->prepared = false;
            // A lost connection is told at once: the client library may wait without end for
            // the answer to any further request on a connection the server has shut down.
            if (!kept || failure.kind() == Error::Kind::ConnectionLost)
                throw;
            d->statement.drop(); // a new handle: the old one may hold the failed state
        }
    }
}

bool Query::isOpen() const {
    return d->cursorOpen;
}

bool Query::eof() const {
    return d->eof;
}

void Query::next() {
    if (!d->cursorOpen)
        throw Error(QStringLiteral("Query is not open"));
    if (!d->eof)
        d->readRow();
}

QString Query::field(const QString& column) const {
    // Callers name a column as they added it, so the exact comparison finds it first.
    for (Impl::Field& field : d->fields)
        if (field.column == column)
            return d->valueOf(field);
    for (Impl::Field& field : d->fields)
        if (field.column.compare(column, Qt::CaseInsensitive) == 0)
            return d->valueOf(field);
    throw Error(QStringLiteral("Field %1 not found").arg(column));
}

int Query::fieldIndex(const QString& column) const {
    for (size_t i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    throw Error(QStringLiteral("Field %1 not found").arg(column));
}

QString Query::field(int index) const {
    return d->valueOf(d->fields.at(size_t(index)));
}

int Query::fieldWidth(int index) const {
    return d->fields.at(size_t(index)).width;
}

QByteArrayView Query::bytes(int index) const {
    const Impl::Field& field = d->fields.at(size_t(index));
    if (d->eof)
        return {};
    return ColumnBuffers::bytes(d->columns[field.index]);
}

std::optional<qint64> Query::integer(int index) const {
    const Impl::Field& field = d->fields.at(size_t(index));
    if (d->eof)
        return std::nullopt;
    return ColumnBuffers::integer(d->columns[field.index]);
}

void Query::close() {
    d->close();
}

void openOrClose(Query& query) {
    try {
        query.open();
    } catch (...) {
        try {
            query.close();
        } catch (const std::exception&) {
        }
        throw;
    }
}

void forEachRecord(Query& query, const std::function<void()>& each) {
    openOrClose(query);
    forEachRemainingRecord(query, each);
}

void forEachRemainingRecord(Query& query, const std::function<void()>& each) {
    try {
        for (; !query.eof(); query.next())
            each();
    } catch (...) {
        try {
            query.close();
        } catch (const std::exception&) {
        }
        throw;
    }
    query.close();
}

} // namespace kestrel::db
