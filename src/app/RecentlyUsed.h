#pragma once

#include <QDateTime>
#include <QString>

namespace kalido {

// The desktop's list of recently used files (the XBEL file GTK and file managers read).

// "recently-used.xbel" in the user's data folder.
QString RecentlyUsedFile();

// Adds Path (a local file) to the list in XbelFile, or marks the entry that exists as used again
// by this program, and writes the file atomically. A list that cannot be read as XBEL is left as
// it is (its other entries are not ours to lose); false then, and when writing fails.
bool AddRecentlyUsed(const QString &xbelFile, const QString &path, const QString &mimeType,
                     const QDateTime &when = QDateTime::currentDateTimeUtc());

// The href the list uses for a local path: a file URL of the path's own bytes.
QString FileUrlOf(const QString &path);

} // namespace kalido
