#pragma once
// One text names the host database everywhere (server command line, desktop settings):
//   sqlite:PATH                                   the embedded default
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DB   a plant's shared database
#include <QSqlDatabase>
#include <QString>

namespace zrt {

enum class DbKind { SQLite, PostgreSQL };

// Throws std::runtime_error with a Portuguese message for a text that names no database.
DbKind dbKindOf(const QString &url);

// The parts of a database text, checked: the file of an SQLite URL, or where a PostgreSQL
// server is and whom to connect as. Throws std::runtime_error as dbKindOf does.
struct DbTarget {
  DbKind kind = DbKind::SQLite;
  QString path; // SQLite
  QString host, name, user, password;
  int port = 5432;
};
DbTarget parseDbUrl(const QString &url);

// Adds a QtSql connection under connectionName and opens it. Throws std::runtime_error with
// a Portuguese message (the password never appears in it) when the URL is malformed or the
// database cannot be opened; the failed connection is removed again.
QSqlDatabase openDatabase(const QString &url, const QString &connectionName);

} // namespace zrt
