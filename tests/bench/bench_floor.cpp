// The floor that Kestrel's database work is measured against: the same work done by a bare
// program over the Firebird client library, with no display, no Qt and none of Kestrel's code,
// and the same GRANTs run by isql-fb.
//
//   bench_floor make OBJECTS   makes the two databases of a benchmark of OBJECTS objects
//   bench_floor run OBJECTS [--repeat R] [--batch B] [--batch-sizes B1,B2,...] [--isql PATH]
//                           [--grants N]
//
// The server, password and data folder come from the private test server's environment
// (KESTREL_TEST_FB_HOST, KESTREL_TEST_FB_PASSWORD, KESTREL_TEST_DATA, as scripts/bench.sh sets
// them). The databases are <host>:<data>/bench-security.fdb, a security-style database whose
// USERS table holds ANNA, BENCH, HOLDER, JOHN, MARY, NOBODY and SYSDBA, and
// <host>:<data>/bench-<OBJECTS>.fdb, dialect 1, holding four fifths of OBJECTS as tables
// T00001 ... (one integer column) and the rest as procedures P00001 ... (no parameters, empty
// body); HOLDER holds ALL on the first 600 tables (3,000 privilege records).
//
// `run` prints one line per measurement, "<objects> <name> <seconds>", each the median of R runs
// (3 unless told), and comment lines starting with "#". A benchmark of Kestrel's own code can
// print its lines in the same form for scripts/bench.sh to set beside these:
//   floor.connect        attach the security database, read USERS, detach; attach the working
//                        database, ask its dialect and ODS version, start the transaction, read
//                        the tables, the procedures, the functions, packages, sequences and
//                        exceptions, and the privileges of the first user, in Kestrel's order
//                        (the queries are Kestrel's own texts for a Firebird 3 database)
//   floor.grant_one      "grant Select on <table name padded to 31> to BENCH" for every table, in
//                        name order, each one round trip, in one transaction (rolled back after
//                        the measurement)
//   floor.grant_batch    the same statements in EXECUTE BLOCKs of B (200 unless told, and at
//                        most 65,535 bytes of text), one round trip each
//   floor.grant_batch.N  the same with N statements a block, for each N of --batch-sizes
//   isql.grant_one       isql-fb running the same statements one by one in one transaction
//                        (AUTODDL off), then rolling back: the process from start to end
//   isql.connect         isql-fb running the four queries on the two databases, output
//                        discarded
// The floor of the user switch is measured by bench_kestrel, by turns with Kestrel's own.
// --grants N: the GRANTs for the first N tables only (for a server far away, where isql-fb one
// by one would take minutes). Through scripts/bench.sh's delaying relay (KESTREL_BENCH_TRIPS
// set), each measurement also prints "<objects> <name>.trips <n>": the round trips one run made.
#include "BareClient.h"

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace bare;
using Clock = std::chrono::steady_clock;

constexpr int MaxBlockBytes = 65535;
constexpr int HeldTables = 600;
constexpr int ObjectsPerTransaction = 250;
const char* const Grantee = "BENCH";
const char* const SecurityUsers[] = {"ANNA", "BENCH", "HOLDER", "JOHN", "MARY", "NOBODY", "SYSDBA"};

// Kestrel's query texts, named parameters sent as "?".
const char* const UsersSql = "select USER_NAME from USERS";
const char* const TablesSql =
    "select  RDB$RELATION_NAME from RDB$RELATIONS  where RDB$SYSTEM_FLAG <> 1 \n"
    "order by RDB$RELATION_NAME";
// On a Firebird 3 database (ODS 12, as the benchmark's are) Kestrel reads the stand-alone
// procedures, then the functions, packages, sequences and exceptions, and the privileges with
// their object type; with a security database it also reads the roles of the working database
// (which names are roles).
const char* const ProceduresSql = "select RDB$PROCEDURE_NAME from RDB$PROCEDURES\n"
                                  "where RDB$PACKAGE_NAME is null\n"
                                  "order by RDB$PROCEDURE_NAME";
const char* const Firebird3ObjectsSql[] = {
    "select RDB$ROLE_NAME from RDB$ROLES\nwhere coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
    "order by RDB$ROLE_NAME",
    "select RDB$FUNCTION_NAME from RDB$FUNCTIONS\n"
    "where RDB$PACKAGE_NAME is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
    "order by RDB$FUNCTION_NAME",
    "select RDB$PACKAGE_NAME from RDB$PACKAGES\nwhere coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
    "order by RDB$PACKAGE_NAME",
    "select RDB$GENERATOR_NAME from RDB$GENERATORS\nwhere coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
    "order by RDB$GENERATOR_NAME",
    "select RDB$EXCEPTION_NAME from RDB$EXCEPTIONS\nwhere coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
    "order by RDB$EXCEPTION_NAME",
};
// --- the benchmark's databases --------------------------------------------------------------

struct Server {
    std::string host;
    std::string password;
    std::string data;
    std::string user = "SYSDBA";

    static Server fromEnvironment() {
        Server server;
        const char* names[] = {"KESTREL_TEST_FB_HOST", "KESTREL_TEST_FB_PASSWORD",
                               "KESTREL_TEST_DATA"};
        std::string* fields[] = {&server.host, &server.password, &server.data};
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(names[i]);
            if (!value || !*value)
                throw std::runtime_error(std::string(names[i]) +
                                         " is not set: start the private server first "
                                         "(scripts/bench.sh does)");
            *fields[i] = value;
        }
        return server;
    }
    std::string file(const std::string& name) const { return data + "/" + name; }
    std::string remote(const std::string& name) const { return host + ":" + file(name); }
    std::string security() const { return remote("bench-security.fdb"); }
    std::string working(int objects) const {
        return remote("bench-" + std::to_string(objects) + ".fdb");
    }
};

int tablesOf(int objects) {
    return objects * 4 / 5;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Creates the database at `path` afresh (dropping an older one), dialect 1, page size 8192,
// forced writes off.
void createDatabase(const Server& server, const std::string& path) {
    if (access(path.substr(path.find(':') + 1).c_str(), F_OK) == 0)
        Attachment(path, server.user, server.password).drop();
    const std::string sql = "create database '" + path + "' user '" + server.user + "' password '" +
                            server.password + "' page_size 8192";
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    check(isc_dsql_execute_immediate, &db, &tr, static_cast<unsigned short>(0), sql.c_str(),
          Dialect, static_cast<const XSQLDA*>(nullptr));
    ISC_STATUS status[20];
    isc_detach_database(status, &db);
    Attachment(path, server.user, server.password, true);
}

// Runs `sql` in a transaction of its own and commits it.
void runCommitted(Attachment& db, const std::string& sql) {
    Transaction tr(db);
    tr.run(db, sql);
    tr.commit();
}

// `count` objects made by one execute statement each, "<prefix>00001 ...", in server-side loops
// of ObjectsPerTransaction, each committed: one transaction for all grows slower than linearly
// (12,000 tables: 12.6 s in one, 3.0 s in chunks of 250, 4.0 s of 500, 4.7 s of 100).
void makeObjects(Attachment& db, int count, const std::string& create, const std::string& rest) {
    for (int first = 1; first <= count; first += ObjectsPerTransaction) {
        const int last = std::min(count, first + ObjectsPerTransaction - 1);
        runCommitted(db, "execute block as declare i integer = " + std::to_string(first) +
                             "; begin while (i <= " + std::to_string(last) +
                             ") do begin execute statement '" + create +
                             "' || lpad(i, 5, '0') || '" + rest + "'; i = i + 1; end end");
    }
}

void make(const Server& server, int objects) {
    const Clock::time_point start = Clock::now();
    createDatabase(server, server.security());
    {
        Attachment db(server.security(), server.user, server.password);
        runCommitted(db, "create table USERS (USER_NAME VARCHAR(128))");
        Transaction tr(db);
        for (const char* name : SecurityUsers)
            tr.run(db, std::string("insert into USERS (USER_NAME) values ('") + name + "')");
        tr.commit();
    }
    const int tables = tablesOf(objects);
    createDatabase(server, server.working(objects));
    Attachment db(server.working(objects), server.user, server.password);
    makeObjects(db, tables, "create table T", " (ID integer)");
    makeObjects(db, objects - tables, "create procedure P", " as begin end");
    runCommitted(db, "execute block as declare i integer = 1; begin while (i <= " +
                         std::to_string(std::min(HeldTables, tables)) +
                         ") do begin execute statement 'grant all on T' || lpad(i, 5, '0') || "
                         "' to HOLDER'; i = i + 1; end end");
    std::printf("# made %s (%d tables, %d procedures) and %s in %.1f s\n",
                server.working(objects).c_str(), tables, objects - tables,
                server.security().c_str(), secondsSince(start));
}

// --- the measurements -----------------------------------------------------------------------

std::string trimmed(const char* text, int length) {
    while (length > 0 && text[length - 1] == ' ')
        --length;
    return std::string(text, size_t(length));
}

// The connection sequence; returns the table names, trimmed, in the order delivered.
std::vector<std::string> connect(const Server& server, int objects) {
    std::string first = "none"; // the user list's first entry, as Kestrel sorts it
    {
        Attachment db(server.security(), server.user, server.password);
        Transaction tr(db);
        Query users(db, tr, UsersSql);
        users.each(tr, {}, [&first](const char* text, int length) {
            const std::string name(text, size_t(length));
            if (strcasecmp(name.c_str(), first.c_str()) < 0)
                first = name;
        });
        tr.commit();
    }
    Attachment db(server.working(objects), server.user, server.password);
    const char items[] = {isc_info_db_sql_dialect, isc_info_ods_version, isc_info_end};
    char answer[32];
    check(isc_database_info, &db.handle, short(sizeof items), items, short(sizeof answer), answer);
    Transaction tr(db);
    std::vector<std::string> tables;
    Query(db, tr, TablesSql).each(tr, {}, [&tables](const char* text, int length) {
        tables.push_back(trimmed(text, length));
    });
    Query(db, tr, ProceduresSql).each(tr, {});
    for (const char* sql : Firebird3ObjectsSql)
        Query(db, tr, sql).each(tr, {});
    Query(db, tr, privilegesSql()).each(tr, first);
    return tables;
}

std::vector<std::string> grants(const std::vector<std::string>& tables) {
    std::vector<std::string> statements;
    statements.reserve(tables.size());
    for (const std::string& table : tables) {
        std::string name = table;
        name.resize(std::max<size_t>(name.size(), 31), ' ');
        statements.push_back("grant Select on " + name + " to " + Grantee);
    }
    return statements;
}

// The statements as EXECUTE BLOCKs of at most `batch` statements and MaxBlockBytes bytes.
std::vector<std::string> blocks(const std::vector<std::string>& statements, int batch) {
    const std::string head = "execute block as begin\n";
    const std::string tail = "end";
    std::vector<std::string> result;
    std::string block;
    int inBlock = 0;
    for (const std::string& statement : statements) {
        std::string line = "execute statement '";
        for (char c : statement) {
            line += c;
            if (c == '\'')
                line += '\'';
        }
        line += "';\n";
        if (inBlock > 0 && (inBlock == batch ||
                            block.size() + line.size() + tail.size() > size_t(MaxBlockBytes))) {
            result.push_back(block + tail);
            inBlock = 0;
        }
        if (inBlock == 0)
            block = head;
        block += line;
        ++inBlock;
    }
    if (inBlock > 0)
        result.push_back(block + tail);
    return result;
}

// Seconds to run `texts` one round trip each in a fresh transaction, rolled back afterwards.
double timeTexts(Attachment& db, const std::vector<std::string>& texts) {
    Transaction tr(db);
    const Clock::time_point start = Clock::now();
    for (const std::string& text : texts)
        tr.run(db, text);
    const double seconds = secondsSince(start);
    tr.rollback();
    return seconds;
}

// A temporary file, removed with the object.
class TemporaryFile {
public:
    TemporaryFile() {
        descriptor_ = mkstemp(name_);
        if (descriptor_ < 0)
            throw std::runtime_error("cannot make a temporary file");
    }
    ~TemporaryFile() {
        close(descriptor_);
        unlink(name_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const char* name() const { return name_; }
    void write(const std::string& text) {
        if (::write(descriptor_, text.data(), text.size()) != ssize_t(text.size()))
            throw std::runtime_error(std::string("cannot write ") + name_);
    }
    std::string read() const {
        std::string text(4096, '\0');
        const ssize_t length = pread(descriptor_, text.data(), text.size(), 0);
        text.resize(size_t(std::max<ssize_t>(length, 0)));
        return text;
    }

private:
    char name_[32] = "/tmp/bench-floor-XXXXXX";
    int descriptor_ = -1;
};

// Seconds that isql with `arguments` takes to run `script` (stopping at the first error), its
// output discarded. The user and password go in ISC_USER and ISC_PASSWORD, not on the command
// line. Throws with isql's messages when it fails.
double timeIsql(const std::string& isql, const std::vector<std::string>& arguments,
                const std::string& script, const Server& server) {
    TemporaryFile input;
    input.write(script);
    TemporaryFile errors;

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "ISC_USER=", 9) && std::strncmp(*entry, "ISC_PASSWORD=", 13))
            environment.emplace_back(*entry);
    environment.push_back("ISC_USER=" + server.user);
    environment.push_back("ISC_PASSWORD=" + server.password);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{isql, "-q", "-b"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"-i", input.name()});
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.name(), O_WRONLY, 0);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned =
        posix_spawnp(&pid, isql.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    const double seconds = secondsSince(start);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + isql);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(isql + " failed: " + errors.read());
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Options {
    int repeat = 3;
    int batch = 200; // Kestrel's statements per block
    std::vector<int> batchSizes;
    std::string isql = "isql-fb";
    int grants = 0; // all
};

// The round trips `work` makes, printed as "<objects> <name>.trips <n>" when a relay counts them.
void countTrips(int objects, const std::string& name, const std::function<void()>& work) {
    const long before = tripsSoFar();
    if (before < 0)
        return;
    work();
    {
        std::printf("%d %s.trips %ld\n", objects, name.c_str(), tripsSoFar() - before);
        std::fflush(stdout);
    }
}

void report(int objects, const std::string& name, const std::vector<double>& runs) {
    std::printf("%d %s %.6f\n", objects, name.c_str(), median(runs));
    std::fflush(stdout);
}

void run(const Server& server, int objects, const Options& options) {
    std::vector<double> connects;
    std::vector<std::string> tables;
    for (int i = 0; i < options.repeat; ++i) {
        const Clock::time_point start = Clock::now();
        tables = connect(server, objects);
        connects.push_back(secondsSince(start));
    }
    report(objects, "floor.connect", connects);
    countTrips(objects, "floor.connect", [&] { connect(server, objects); });

    if (options.grants > 0 && size_t(options.grants) < tables.size())
        tables.resize(size_t(options.grants));
    const std::vector<std::string> statements = grants(tables);
    std::vector<int> sizes{options.batch};
    sizes.insert(sizes.end(), options.batchSizes.begin(), options.batchSizes.end());
    std::vector<std::vector<std::string>> batched;
    for (int size : sizes)
        batched.push_back(blocks(statements, size));
    std::printf("# %d %zu grants, %zu blocks of up to %d\n", objects, statements.size(),
                batched[0].size(), options.batch);

    std::string script = "set autoddl off;\n";
    for (const std::string& statement : statements)
        script += statement + ";\n";
    script += "rollback;\n";
    const std::string users = std::string("'") + SecurityUsers[0] + "'";
    const std::string connectScript = "connect '" + server.security() + "';\n" + UsersSql + ";\n" +
                                      "connect '" + server.working(objects) + "';\n" + TablesSql +
                                      ";\n" + ProceduresSql + ";\n" +
                                      [&] {
                                          std::string text;
                                          for (const char* sql : Firebird3ObjectsSql)
                                              text += std::string(sql) + ";\n";
                                          text += privilegesSql();
                                          for (size_t at; (at = text.find('?')) != text.npos;)
                                              text.replace(at, 1, users);
                                          return text;
                                      }() +
                                      ";\n";

    std::vector<double> one, isqlOne, isqlConnect;
    std::vector<std::vector<double>> batches(sizes.size());
    {
        Attachment db(server.working(objects), server.user, server.password);
        for (int i = 0; i < options.repeat; ++i) {
            one.push_back(timeTexts(db, statements));
            for (size_t s = 0; s < sizes.size(); ++s)
                batches[s].push_back(timeTexts(db, batched[s]));
        }
    }
    for (int i = 0; i < options.repeat; ++i) {
        isqlOne.push_back(timeIsql(options.isql, {server.working(objects)}, script, server));
        isqlConnect.push_back(timeIsql(options.isql, {}, connectScript, server));
    }
    if (tripsSoFar() >= 0) {
        Attachment db(server.working(objects), server.user, server.password);
        countTrips(objects, "floor.grant_one", [&] { timeTexts(db, statements); });
        countTrips(objects, "floor.grant_batch", [&] { timeTexts(db, batched[0]); });
    }
    countTrips(objects, "isql.grant_one",
               [&] { timeIsql(options.isql, {server.working(objects)}, script, server); });
    countTrips(objects, "isql.connect", [&] { timeIsql(options.isql, {}, connectScript, server); });
    report(objects, "floor.grant_one", one);
    report(objects, "floor.grant_batch", batches[0]);
    for (size_t s = 1; s < sizes.size(); ++s)
        report(objects, "floor.grant_batch." + std::to_string(sizes[s]), batches[s]);
    report(objects, "isql.grant_one", isqlOne);
    // Per statement, for a ratio with Kestrel's Set of another number of them.
    std::printf("%d isql.grant_one.each %.6f\n", objects,
                median(isqlOne) / double(statements.size()));
    report(objects, "isql.connect", isqlConnect);
}

int usage() {
    std::fprintf(stderr, "usage: bench_floor make OBJECTS\n"
                         "       bench_floor run OBJECTS [--repeat R] [--batch B] "
                         "[--batch-sizes B1,B2,...] [--isql PATH] [--grants N]\n");
    return 2;
}

int positive(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value <= 0 || value > 1000000)
        throw std::runtime_error(std::string("not a positive number: ") + text);
    return int(value);
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 3)
            return usage();
        const std::string command = argv[1];
        const int objects = positive(argv[2]);
        const Server server = Server::fromEnvironment();
        if (command == "make") {
            if (argc != 3)
                return usage();
            make(server, objects);
            return 0;
        }
        if (command != "run")
            return usage();
        Options options;
        for (int i = 3; i < argc; i += 2) {
            if (i + 1 >= argc)
                return usage();
            const std::string option = argv[i];
            const char* value = argv[i + 1];
            if (option == "--repeat") {
                options.repeat = positive(value);
            } else if (option == "--batch") {
                options.batch = positive(value);
            } else if (option == "--grants") {
                options.grants = positive(value);
            } else if (option == "--isql") {
                options.isql = value;
            } else if (option == "--batch-sizes") {
                for (std::string list = value; !list.empty();) {
                    const size_t comma = list.find(',');
                    options.batchSizes.push_back(positive(list.substr(0, comma).c_str()));
                    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
                }
            } else {
                return usage();
            }
        }
        run(server, objects, options);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_floor: %s\n", error.what());
        return 1;
    }
}
