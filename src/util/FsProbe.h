#pragma once

#include <QByteArray>
#include <QString>

namespace kalido {

// File-system tests on names given as QString (encoded through FsEncode, so names that are not
// valid UTF-8 work). Links are followed unless the name says otherwise.
bool IsExistingFolder(const QString &path);
bool IsRegularFile(const QString &path);
bool IsSymLink(const QString &path);

// Creates a folder and every missing folder above it (mkdir -p); true when the folder exists
// afterwards. The bytes form takes a name already encoded with FsEncode.
bool ForceFolders(const QByteArray &folder);
bool ForceFolders(const QString &folder);

} // namespace kalido
