#pragma once

#include "rights/RightSet.h"

#include <QString>
#include <vector>

namespace kestrel::rights {

// A rights file: the statements --extract writes, read as a declaration of the rights a
// database should hold, never run. The grammar (docs/rights-file.md):
//   set sql dialect 1 | 3;                  names delimited ("...") only from dialect 3 on
//   commit [work];                          read and ignored
//   create role R [set system privileges to P1, P2 ...];
//   grant [default] R1 [, R2 ...] to GRANTEE [, ...] [with admin option] [GRANTED];
//   grant DDL to GRANTEE [, ...] [with grant option] [GRANTED];
//       DDL: create KIND, alter any KIND, drop any KIND, create database, alter database,
//       drop database
//   grant PRIVILEGES on [KIND] OBJECT to GRANTEE [, ...] [with grant option] [GRANTED];
//       PRIVILEGES: all [privileges], or select, insert, delete, update [(C1, ...)],
//       references [(C1, ...)], execute, usage, separated by commas
//   GRANTEE: PUBLIC, or [user | role | procedure | function | package | trigger | view] NAME
//       (a bare name is a role when the file creates a role of that name, else a user)
//   GRANTED: granted by [user] NAME
// with -- and /* */ comments, keywords in any case, plain names read in upper case.
struct RightsFile {
    QString name;              // the file as messages name it
    int dialect = 1;           // the last "set sql dialect" of the file; 1 without one
    std::vector<Role> roles;   // in the file's order
    std::vector<Right> rights; // in the file's order; an empty grantor: whoever applies it
};

// Reads `text` as a rights file named `fileName`. Refuses, with Error("<fileName>:<line>:
// <what>") naming the line where the fault is (for a statement cut short by the end of the
// file, the line it begins on), any other statement, any text it cannot read exactly (an
// unknown word, a character outside the grammar, an unclosed quote or comment, a statement
// without its ';'), a privilege that does not go with its object, a role created twice, and a
// name the server would not hold exactly as written: empty, longer than 63 characters, with
// blanks at its end (the server drops them), or with a character no one sees (a control or
// format character, a separator but the blank).
RightsFile parseRightsFile(const QString& text, const QString& fileName);

// Reads the file at `path` (UTF-8) and parses it; throws Error naming the file when it cannot
// be read or is not UTF-8, and as parseRightsFile.
RightsFile readRightsFile(const QString& path);

// The file's rights as the reference a database's rights are compared with (RightsDiff), for
// a database where `runner` applies them: a right without "granted by" is granted by `runner`;
// the same right granted twice is one record, with the grant or admin option and the default
// role when any of them has it. Normalized; its dialect is the file's, its login `runner`.
RightSet referenceOf(const RightsFile& file, const QString& runner);

} // namespace kestrel::rights
