// The client library with nothing between: what the benchmarks' floor is made of. Each call
// is one line; no Qt and none of Kestrel's code. Used by bench_floor, and by bench_kestrel for
// the floor it measures by turns with Kestrel's own work in the same process.
#pragma once

#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bare {

// The round trips made through scripts/bench.sh's delaying relay so far (the number in the file
// KESTREL_BENCH_TRIPS names, which bench_relay keeps); -1 when no relay counts them.
inline long tripsSoFar() {
    const char* path = std::getenv("KESTREL_BENCH_TRIPS");
    if (!path || !*path)
        return -1;
    long trips = -1;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%ld", &trips) != 1)
            trips = -1;
        std::fclose(file);
    }
    return trips;
}

// Every statement is prepared in dialect 1, as Kestrel prepares its own.
constexpr unsigned short Dialect = 1;

// Kestrel's privilege query on a Firebird 3 database for a user, with the DDL privileges, the
// role list and the grantee's memberships, its named parameter User sent as "?" (and the
// grantee's kind, a parameter of Kestrel's, written as the user's 8): the records of one
// holder, object, grantor, grant option and column as one, their letters joined, the names
// without their blank padding.
inline const char* privilegesSql() {
    static const std::string text = [] {
        const std::string columns =
            "select trim(trailing from p.RDB$User) as RDB$User, p.RDB$User_Type, "
            "trim(trailing from p.RDB$Relation_Name) as RDB$Relation_Name, p.RDB$Object_Type,\n  "
            "max(iif(p.RDB$Privilege = 'S', 'S', '')) || max(iif(p.RDB$Privilege = 'I', 'I', '')) "
            "|| max(iif(p.RDB$Privilege = 'U', 'U', '')) || max(iif(p.RDB$Privilege = 'D', 'D', "
            "'')) || max(iif(p.RDB$Privilege = 'R', 'R', '')) || max(iif(p.RDB$Privilege = 'X', "
            "'X', '')) || max(iif(p.RDB$Privilege = 'G', 'G', '')) || max(iif(p.RDB$Privilege = "
            "'C', 'C', '')) || max(iif(p.RDB$Privilege = 'L', 'L', '')) || "
            "max(iif(p.RDB$Privilege = 'O', 'O', '')) as RDB$Privilege,\n  "
            "trim(trailing from p.RDB$Grantor) as RDB$Grantor, p.RDB$Grant_Option, "
            "trim(trailing from p.RDB$Field_Name) as RDB$Field_Name\n";
        const std::string kinds = "  and (p.RDB$Object_Type in (0, 5, 7, 14, 15, 18) or "
                                  "p.RDB$Object_Type >= 20 and p.RDB$Relation_Name starting "
                                  "with 'SQL$')\n";
        const std::string groups =
            "group by p.RDB$User, p.RDB$User_Type, p.RDB$Relation_Name, p.RDB$Object_Type, "
            "p.RDB$Grantor, p.RDB$Grant_Option, p.RDB$Field_Name\n";
        return columns + "from RDB$User_Privileges p\n" +
               "where p.RDB$User = ? and p.RDB$User_Type = 8\n" + kinds + groups + "union all\n" +
               columns + "from RDB$User_Privileges p\n" +
               "where p.RDB$User = 'PUBLIC' and p.RDB$User_Type = 8\n" + kinds + groups +
               "union all\n" + columns + "from RDB$User_Privileges m\n" +
               "join RDB$User_Privileges p on p.RDB$User = m.RDB$Relation_Name\n" +
               "where m.RDB$User = ? and m.RDB$User_Type = 8 and m.RDB$Privilege = 'M'\n" +
               "  and p.RDB$User_Type = 13 and" + kinds.substr(5) + groups + "union all\n" +
               "select trim(trailing from r.RDB$Role_Name), "
               "iif(coalesce(r.RDB$System_Flag, 0) = 0, 0, 1), "
               "trim(trailing from r.RDB$Role_Name), 13,\n"
               "  trim(trailing from m.RDB$Privilege), trim(trailing from m.RDB$Grantor), "
               "m.RDB$Grant_Option, trim(trailing from m.RDB$Field_Name)\n"
               "from RDB$Roles r\n"
               "left join RDB$User_Privileges m on m.RDB$User = ? and m.RDB$User_Type = 8 and\n"
               "  m.RDB$Privilege = 'M' and m.RDB$Object_Type = 13 and m.RDB$Relation_Name = "
               "r.RDB$Role_Name\n";
    }();
    return text.c_str();
}

inline std::string statusText(const ISC_STATUS* status) {
    std::string text;
    char line[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += " / ";
        text += line;
    }
    return text;
}

// Calls function(status, arguments...) and throws the library's text when it failed.
template <typename... Parameters, typename... Arguments>
ISC_STATUS check(ISC_STATUS (*function)(ISC_STATUS*, Parameters...), Arguments&&... arguments) {
    ISC_STATUS status[20] = {};
    const ISC_STATUS result = function(status, std::forward<Arguments>(arguments)...);
    if (status[0] == 1 && status[1] != 0)
        throw std::runtime_error(statusText(status));
    return result;
}

class Attachment {
public:
    Attachment(const std::string& path, const std::string& user, const std::string& password,
               bool asyncWrites = false) {
        std::string dpb(1, char(isc_dpb_version1));
        const auto add = [&dpb](char tag, const std::string& value) {
            dpb += tag;
            dpb += char(value.size());
            dpb += value;
        };
        add(isc_dpb_user_name, user);
        add(isc_dpb_password, password);
        if (asyncWrites)
            add(isc_dpb_force_write, std::string(1, '\0'));
        check(isc_attach_database, short(0), path.c_str(), &handle, short(dpb.size()), dpb.data());
    }
    ~Attachment() {
        if (handle) {
            ISC_STATUS status[20];
            isc_detach_database(status, &handle);
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Drops the database; the attachment is gone afterwards.
    void drop() { check(isc_drop_database, &handle); }

    isc_db_handle handle = 0;
};

class Transaction {
public:
    explicit Transaction(Attachment& db) {
        // The transaction existence block of isc_start_multiple (not declared by ibase.h).
        struct {
            isc_db_handle* database;
            int optionsLength;
            const char* options;
        } block{&db.handle, 0, nullptr};
        check(isc_start_multiple, &handle, short(1), static_cast<void*>(&block));
    }
    ~Transaction() {
        if (handle) {
            ISC_STATUS status[20];
            isc_rollback_transaction(status, &handle);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() { check(isc_commit_transaction, &handle); }
    void rollback() { check(isc_rollback_transaction, &handle); }
    // Runs `sql` in this transaction, one round trip.
    void run(Attachment& db, const std::string& sql) {
        check(isc_dsql_execute_immediate, &db.handle, &handle, static_cast<unsigned short>(0),
              sql.c_str(), Dialect, static_cast<const XSQLDA*>(nullptr));
    }

    isc_tr_handle handle = 0;
};

struct FreeSqlda {
    void operator()(XSQLDA* sqlda) const { std::free(sqlda); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, FreeSqlda>;

inline SqldaPtr makeSqlda(int count) {
    SqldaPtr sqlda(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count))));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(count);
    return sqlda;
}

// A prepared SELECT with its column buffers (every parameter marker takes the same string).
class Query {
public:
    Query(Attachment& db, Transaction& tr, const char* sql) : columns_(makeSqlda(2)) {
        check(isc_dsql_allocate_statement, &db.handle, &handle_);
        check(isc_dsql_prepare, &tr.handle, &handle_, static_cast<unsigned short>(0), sql, Dialect,
              columns_.get());
        if (columns_->sqld > columns_->sqln) {
            columns_ = makeSqlda(columns_->sqld);
            check(isc_dsql_describe, &handle_, Dialect, columns_.get());
        }
        buffers_.resize(size_t(columns_->sqld));
        nulls_.resize(size_t(columns_->sqld));
        for (int i = 0; i < columns_->sqld; ++i) {
            XSQLVAR& var = columns_->sqlvar[i];
            buffers_[size_t(i)].resize(size_t(var.sqllen) + 2);
            var.sqldata = buffers_[size_t(i)].data();
            var.sqlind = &nulls_[size_t(i)];
        }
        parameters_ = makeSqlda(2);
        check(isc_dsql_describe_bind, &handle_, Dialect, parameters_.get());
        if (parameters_->sqld > parameters_->sqln) {
            parameters_ = makeSqlda(parameters_->sqld);
            check(isc_dsql_describe_bind, &handle_, Dialect, parameters_.get());
        }
    }
    ~Query() {
        ISC_STATUS status[20];
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Executes with `parameter` (when the query has one), calls onRow for each record with the
    // first column's bytes as delivered, and closes the cursor. Returns the number of records.
    int each(Transaction& tr, const std::string& parameter,
             const std::function<void(const char*, int)>& onRow = {}) {
        const XSQLDA* in = nullptr;
        short notNull = 0;
        for (int i = 0; i < parameters_->sqld; ++i) { // every marker: `parameter`
            XSQLVAR& var = parameters_->sqlvar[i];
            var.sqltype = SQL_TEXT | 1;
            var.sqllen = short(parameter.size());
            var.sqldata = const_cast<char*>(parameter.data());
            var.sqlind = &notNull;
            in = parameters_.get();
        }
        check(isc_dsql_execute, &tr.handle, &handle_, Dialect, in);
        int count = 0;
        while (check(isc_dsql_fetch, &handle_, Dialect, columns_.get()) != 100) {
            ++count;
            if (onRow) {
                const XSQLVAR& first = columns_->sqlvar[0];
                if ((first.sqltype & ~1) == SQL_VARYING) {
                    short length;
                    std::memcpy(&length, first.sqldata, sizeof length);
                    onRow(first.sqldata + 2, length);
                } else {
                    onRow(first.sqldata, first.sqllen);
                }
            }
        }
        check(isc_dsql_free_statement, &handle_, (unsigned short)DSQL_close);
        return count;
    }

private:
    isc_stmt_handle handle_ = 0;
    SqldaPtr columns_;
    SqldaPtr parameters_;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> nulls_;
};

} // namespace bare
