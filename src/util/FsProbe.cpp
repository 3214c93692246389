/*
 * Answers simple stat questions about names and creates folder chains. Each name goes through
 * FsEncode, so escaped raw bytes reach the system calls unchanged. An empty path gives false for
 * each test rather than a stat call.
 */
#include "util/FsProbe.h"

#include "util/FsName.h"

#include <cerrno>
#include <sys/stat.h>

namespace kalido {

bool IsExistingFolder(const QString &path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.isEmpty() && ::stat(FsEncode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const QString &path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && ::stat(FsEncode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymLink(const QString &path)
{
    struct stat st
    {
    };
    // lstat looks at the link itself, not at its target.
    return !path.isEmpty() && ::lstat(FsEncode(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ForceFolders(const QByteArray &folder)
{
    if (folder.isEmpty())
        return true;
    struct stat st
    {
    };
    // Something already at that name decides the result at once: true only when it is a folder.
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Creates each prefix ending before a '/'. Example: "/a/b/c" runs mkdir on "/a", "/a/b" and
    // "/a/b/c". The condition slash > from skips empty parts from "//" or a trailing '/'.
    qsizetype from = folder.startsWith('/') ? 1 : 0;
    while (from <= folder.size()) {
        qsizetype slash = folder.indexOf('/', from);
        if (slash < 0)
            slash = folder.size();
        // EEXIST is accepted because earlier folders in the chain normally exist already. The mode
        // 0777 is narrowed by the process umask.
        if (slash > from && ::mkdir(folder.left(slash).constData(), 0777) != 0 && errno != EEXIST)
            return false;
        from = slash + 1;
    }
    // The final stat confirms a folder, since an EEXIST can also come from a plain file with that
    // name.
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceFolders(const QString &folder)
{
    return ForceFolders(FsEncode(folder));
}

} // namespace kalido
