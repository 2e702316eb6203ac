#pragma once

#include <QString>

// Where a shared address book lives on a PostgreSQL server, written as a
// connection URI: postgresql://user:password@host:port/dbname, or
// postgresql:///dbname?host=/run/postgresql for a local socket. Everything
// that takes the address book's location (a file path) takes such a URI
// as well.
class ServerAddress
{
public:
    // Whether location names a server rather than a file.
    static bool isServer(const QString& location);
    // Splits a URI; false and a message for the user when it is no usable one.
    static bool parse(const QString& uri, ServerAddress* out, QString* error);

    // The URI again; the password only when asked for.
    QString uri(bool withPassword = false) const;
    // How the user reads it: "服务器 user@host:5432/dbname".
    QString display() const;
    // Where the server listens, the default port filled in: "db.shop:5432",
    // "本机套接字 /run/postgresql（端口 5432）".
    QString endpoint() const;
    // The location as the user should see it: a server without its password,
    // a file as it is.
    static QString displayLocation(const QString& location);

    QString host; // a name, an address, or a socket folder (starts with '/')
    int port = 0; // 0: the server's default
    QString database;
    QString user;
    QString password;
    int connectTimeout = 0; // seconds, 0: libpq's default
};
