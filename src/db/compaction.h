#pragma once

#include <QString>

namespace dm {

// Compacts the closed database file at path where it lies. The file keeps its path and
// whatever reaches it (a symbolic link, other hard links), its owner, group and mode,
// and its data. On any failure the file stays exactly as it was and *error (when given)
// holds the text for the user; a crash part way leaves SQLite's journal beside the file,
// from which the next opening restores it. Nobody may hold the file open meanwhile.
bool CompactDatabase(const QString& path, QString* error);

// Renames from to to, replacing an existing to in one step (POSIX rename semantics), with
// from synced to the disk first and the rename made durable.
bool replaceFile(const QString& from, const QString& to, QString* error);

} // namespace dm
