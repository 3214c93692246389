/*
 * Records a file in the desktop's shared recently-used list, an XBEL file. AddRecentlyUsed reads
 * the whole list with readList and parses it, or starts a new document when the file is missing or
 * blank. It then finds or adds the bookmark for the file's URL and this program's application
 * entry under the freedesktop metadata, updates the stamps and the use count, and writes the
 * document back through SaveFileAtomically. A failed read, a non-regular or oversized file,
 * unparsable content or a root other than xbel returns false and leaves the file untouched.
 */
#include "app/RecentlyUsed.h"

#include "store/AtomicSave.h"
#include "util/FsName.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalido {

namespace {

// Lists grow with every file a desktop opens, but not to this.
constexpr qint64 MaxListSize = 32 * 1024 * 1024;

const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// Missing is kept apart from Failed: a missing list is created anew, while any other open or read
// error leaves the file alone.
enum class TRead { Missing, Read, Failed };

TRead readList(const QString &fileName, QByteArray &bytes)
{
    const int fd = FsOpen(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TRead::Missing : TRead::Failed;
    struct stat st
    {
    };
    TRead result = TRead::Failed;
    // Only a regular file of at most MaxListSize bytes is read, and the size reported by fstat
    // sets the buffer length.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxListSize) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            // Reads loop because read may return fewer bytes than asked for; a zero or negative
            // return stops the loop, and the result stays Failed unless every byte arrived.
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (done == bytes.size())
            result = TRead::Read;
    }
    ::close(fd);
    return result;
}

// The stamp GLib writes: UTC with microseconds.
QString stamp(const QDateTime &when)
{
    // QDateTime gives milliseconds, so three zeros pad them to microseconds; for example,
    // 12:30:05.123 UTC becomes "…T12:30:05.123000Z".
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000Z");
}

QDomElement childNamed(const QDomElement &parent, const QString &tag)
{
    // Matches the full tag name as written, prefix included, because the document is parsed
    // without namespace processing.
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == tag)
            return e;
    return QDomElement();
}

// Returns the first child with the tag, creating and appending one when none exists; the parent is
// a handle, so the append changes the document itself.
QDomElement ensureChild(QDomDocument &doc, QDomElement parent, const QString &tag)
{
    QDomElement e = childNamed(parent, tag);
    if (e.isNull()) {
        e = doc.createElement(tag);
        parent.appendChild(e);
    }
    return e;
}

} // namespace

QString RecentlyUsedFile()
{
    // $XDG_DATA_HOME or ~/.local/share (a folder of their own in Qt's test mode).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

QString FileUrlOf(const QString &path)
{
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(FsEncode(path), "/"));
}

bool AddRecentlyUsed(const QString &xbelFile, const QString &path, const QString &mimeType,
                     const QDateTime &when)
{
    QByteArray bytes;
    const TRead read = readList(xbelFile, bytes);
    if (read == TRead::Failed)
        return false;

    QDomDocument doc;
    // A file that is empty or holds only whitespace is treated like a missing one.
    if (read == TRead::Read && !bytes.trimmed().isEmpty()) {
        // Prefixed names are kept as written, so the file reads back as GLib wrote it.
        if (!doc.setContent(bytes, false) || doc.documentElement().tagName() != QLatin1String("xbel"))
            return false;
    } else {
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        root.setAttribute(QStringLiteral("xmlns:bookmark"), BookmarkNs);
        root.setAttribute(QStringLiteral("xmlns:mime"), MimeNs);
        doc.appendChild(root);
    }
    QDomElement root = doc.documentElement();
    // A file read without these declarations gets them here, because the elements added below use
    // the bookmark: and mime: prefixes.
    if (!root.hasAttribute(QStringLiteral("xmlns:bookmark")))
        root.setAttribute(QStringLiteral("xmlns:bookmark"), BookmarkNs);
    if (!root.hasAttribute(QStringLiteral("xmlns:mime")))
        root.setAttribute(QStringLiteral("xmlns:mime"), MimeNs);

    const QString href = FileUrlOf(path);
    const QString now = stamp(when);
    QDomElement bookmark;
    // Bookmarks are matched by exact href string, so an existing entry whose href is written
    // differently for the same file is not found.
    for (QDomElement e = root.firstChildElement(QStringLiteral("bookmark")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("bookmark")))
        if (e.attribute(QStringLiteral("href")) == href) {
            bookmark = e;
            break;
        }
    if (bookmark.isNull()) {
        bookmark = doc.createElement(QStringLiteral("bookmark"));
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), now);
        root.appendChild(bookmark);
    }
    // modified and visited are set on every call; added is written only when the bookmark is
    // created.
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);

    QDomElement info = ensureChild(doc, bookmark, QStringLiteral("info"));
    QDomElement metadata;
    for (QDomElement e = info.firstChildElement(QStringLiteral("metadata")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("metadata")))
        if (e.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org")) {
            metadata = e;
            break;
        }
    if (metadata.isNull()) {
        metadata = doc.createElement(QStringLiteral("metadata"));
        metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
        info.appendChild(metadata);
    }
    ensureChild(doc, metadata, QStringLiteral("mime:mime-type"))
        .setAttribute(QStringLiteral("type"), mimeType);

    // When no application name is set, the entry falls back to "Kalido".
    const QString appName = QCoreApplication::applicationName().isEmpty()
                                ? QStringLiteral("Kalido")
                                : QCoreApplication::applicationName();
    QDomElement apps = ensureChild(doc, metadata, QStringLiteral("bookmark:applications"));
    QDomElement app;
    for (QDomElement e = apps.firstChildElement(QStringLiteral("bookmark:application")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (e.attribute(QStringLiteral("name")) == appName) {
            app = e;
            break;
        }
    if (app.isNull()) {
        app = doc.createElement(QStringLiteral("bookmark:application"));
        app.setAttribute(QStringLiteral("name"), appName);
        app.setAttribute(QStringLiteral("exec"), QStringLiteral("'kalido %u'"));
        apps.appendChild(app);
    }
    app.setAttribute(QStringLiteral("modified"), now);
    // A missing or non-numeric count reads as 0, so the first use writes 1.
    app.setAttribute(QStringLiteral("count"), app.attribute(QStringLiteral("count")).toInt() + 1);

    // The document is serialized with two-space indentation, and the result of the save is the
    // function's result.
    return SaveFileAtomically(xbelFile, doc.toByteArray(2));
}

} // namespace kalido
