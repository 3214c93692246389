/*
 * Saves a byte buffer by writing it to a uniquely named hidden temporary file beside the target,
 * forcing it to disk and renaming it over the target, so the target holds either its old or its
 * new content. SaveFileAtomically drives the whole path: it creates missing folders, follows a
 * symbolic link to the file really replaced, copies the old file's mode and owner onto the
 * temporary, and afterwards syncs the folder and deletes leftover temporaries of the same name.
 * AtomicTempName and IsAtomicTempName share the ".name.XXXXXX.tmp" pattern and the suffix
 * alphabet, so the cleanup matches exactly the names this code produces.
 */
#include "store/AtomicSave.h"

#include "util/FsName.h"
#include "util/FsProbe.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalido {

namespace {

constexpr int SuffixLength = 6;
// sizeof counts the terminating NUL, so the usable alphabet is sizeof minus one, 62 characters.
const char SuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six independent picks from 62 characters give 62^6 possible suffixes.
QString randomSuffix()
{
    QString s;
    for (int i = 0; i < SuffixLength; ++i)
        s += QChar(SuffixChars[QRandomGenerator::global()->bounded(int(sizeof(SuffixChars) - 1))]);
    return s;
}

// Splits a byte path at its last "/": folder (empty for a bare name, "/" for the root) and name.
void splitPath(const QByteArray &path, QByteArray &folder, QByteArray &name)
{
    // For example "/a/b.xml" gives "/a" and "b.xml", "/b" gives "/" and "b", and "b" gives an
    // empty folder.
    const int slash = path.lastIndexOf('/');
    if (slash < 0) {
        folder.clear();
        name = path;
    } else {
        folder = slash == 0 ? QByteArray("/") : path.left(slash);
        name = path.mid(slash + 1);
    }
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    // A single write may accept fewer bytes than asked, so the loop advances until all are
    // written; EINTR retries, and any other error returns false with part of the data written.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The file a save really replaces: the final target of a symbolic link, or the name itself.
QByteArray resolveTarget(const QByteArray &path)
{
    struct stat st;
    // lstat looks at the link itself; a missing path or a non-link is used as given.
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    // realpath follows the whole chain of links, so the rename replaces the final file and the
    // link keeps pointing at it.
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    return path; // a dangling link is replaced by the file itself
}

void syncFolder(const QByteArray &folder)
{
    // Syncing the folder makes the rename itself durable; a failure to open or sync is ignored.
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeStaleTempFiles(const QByteArray &folder, const QByteArray &baseName)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    const QString base = FsDecode(baseName);
    const QByteArray prefix = folder.isEmpty() ? QByteArray() : folder + (folder.endsWith('/') ? "" : "/");
    while (dirent *entry = ::readdir(dir)) {
        // DT_UNKNOWN is accepted because some file systems report no entry type.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (IsAtomicTempName(FsDecode(QByteArray(entry->d_name)), base))
            ::unlink((prefix + entry->d_name).constData());
    }
    ::closedir(dir);
}

} // namespace

QString AtomicTempName(const QString &baseName, const QString &suffix)
{
    return u'.' + baseName + u'.' + suffix + QStringLiteral(".tmp");
}

bool IsAtomicTempName(const QString &name, const QString &baseName)
{
    const QString head = u'.' + baseName + u'.';
    const QString tail = QStringLiteral(".tmp");
    // The length check runs first: for base "a.xml" the head ".a.xml." has 7 characters, so a
    // match is exactly 7 + 6 + 4 = 17 long.
    if (name.size() != head.size() + SuffixLength + tail.size() || !name.startsWith(head) ||
        !name.endsWith(tail))
        return false;
    for (int i = head.size(); i < head.size() + SuffixLength; ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !std::strchr(SuffixChars, char(c.unicode())))
            return false;
    }
    return true;
}

bool SaveFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray encoded = FsEncode(fileName);
    // An empty name or one ending in "/" names no file.
    if (encoded.isEmpty() || encoded.endsWith('/'))
        return false;
    QByteArray folder, name;
    splitPath(encoded, folder, name);
    // Folders are created for the name as given, before any link is followed.
    if (!ForceFolders(folder))
        return false;

    const QByteArray target = resolveTarget(encoded);
    // Splitting again on the resolved target puts the temporary in the real file's folder, since
    // rename cannot move across file systems.
    splitPath(target, folder, name);
    const QByteArray prefix = folder.isEmpty() ? QByteArray() : folder + (folder.endsWith('/') ? "" : "/");

    QByteArray temp;
    int fd = -1;
    // O_EXCL fails when the name already exists; only EEXIST tries a fresh suffix, up to 100
    // times, and any other error gives up.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + FsEncode(AtomicTempName(FsDecode(name), randomSuffix()));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    struct stat old;
    // Mode and owner are copied only when an existing regular file is replaced; a new file keeps
    // 0666 filtered by the umask.
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not our file to give away; keeping our own ownership is the best we can do.
        }
    }

    bool ok = writeAll(fd, bytes.constData(), bytes.size());
    // fsync precedes the rename so the name never points at content that is not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed write or fsync, so the descriptor is always released.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    syncFolder(folder);
    // The temporary of this save is already renamed away, so only leftovers of earlier,
    // interrupted saves match.
    removeStaleTempFiles(folder, name);
    return true;
}

} // namespace kalido
