#pragma once

#include <QString>

namespace kestrel::session {

// What one connection attempt is made with, as the connect dialog's fields hold it.
struct ConnectionParameters {
    QString securityPath; // the security database, whose USERS table lists the users
    QString databasePath; // the working database, whose privileges are edited
    QString login;
    QString password;
    int connectTimeout = 0; // seconds an attach waits for a server that does not answer; 0: none
};

} // namespace kestrel::session
