/*
 * Fills a converter job's source list and destination from command-line keys and list files, on
 * top of TCommandKeys. SetKey sorts the positional parameters %1..%n: the leading ones name
 * sources (or the destination once a list file is given), and the last names the destination
 * unless NoDestination is set. Positional parameters after the options must be existing files.
 * Each source goes through AddSource, which expands masks, folders and ';'-separated lists through
 * MaskScanner, a recursive folder walk adding matching regular files into the shared file list.
 * Validate, run last, moves a leftover destination into the sources and calls MakeRelative on the
 * list.
 */
#include "cmdline/ConverterCommandKeys.h"

#include "cmdline/AutoMatcher.h"
#include "cmdline/CmdParser.h"
#include "files/FileList.h"
#include "files/NameOrder.h"
#include "project/CustomProperties.h"
#include "util/FsName.h"
#include "util/Paths.h"
#include "util/Text.h"

#include <QDir>
#include <QRegularExpression>

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace kalido {

namespace {

// Folder + delimiter for the file system; unlike IncludeSlash it never turns a one-letter
// folder name into a drive.
QString withSlash(const QString &folder)
{
    // An empty folder stays empty, so names built on it stay relative to the current folder, which
    // statPath and the scanner read as ".".
    if (folder.isEmpty() || IsPathDelim(folder.back()))
        return folder;
    return folder + PathDelim;
}

bool statPath(const QString &path, struct stat &st)
{
    // Uses stat, not lstat, so a link reports its target; an empty path stands for the current
    // folder.
    const QByteArray name = FsEncode(path.isEmpty() ? QStringLiteral(".") : path);
    return ::stat(name.constData(), &st) == 0;
}

bool isFolder(const QString &path)
{
    struct stat st
    {
    };
    // An empty path is refused here even though statPath would read it as the current folder.
    return !path.isEmpty() && statPath(path, st) && S_ISDIR(st.st_mode);
}

bool isFile(const QString &path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && statPath(path, st) && S_ISREG(st.st_mode);
}

bool hasFolderPart(const QString &path)
{
    // Any '/', backslash or ':' counts, so "C:x.png" names a folder of its own.
    return path.contains(u'/') || path.contains(u'\\') || path.contains(u':');
}

// A path that names no folder of its own: not rooted, no drive, no network share.
bool isRelative(const QString &path)
{
    // E.g. "/tmp/x", "C:x" and any path holding two backslashes in a row are not relative;
    // "out/x.png" is.
    return !(path.startsWith(u'/') || path.contains(QStringLiteral("\\\\")) ||
             (path.size() > 1 && path[1] == u':'));
}

QString fileNamePart(const QString &path)
{
    return path.mid(ExtractFolder(path).size());
}

// Folder part up to and including the last delimiter or ":".
QString folderPartWithDrive(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelim(path[i]) || path[i] == u':')
            return path.left(i + 1);
    return {};
}

} // namespace

// Each key is registered with a name and a second form that FindKey also accepts, which is why
// SetKey below tests both spellings.
TConverterCommandKeys::TConverterCommandKeys(TCustomProperties *properties) : TCommandKeys(properties)
{
    AddKey(QStringLiteral("List"), QStringLiteral("list"), QStringLiteral("File with files mask to convert"));
    AddKey(QStringLiteral("-r"), QStringLiteral("-Recurse"), QStringLiteral("Include subfolders"));
    AddKey(QStringLiteral("DeleteOriginals"), QStringLiteral("-do"), QStringLiteral("Delete originals"));
    AddKey(QStringLiteral("KeepFolderStructure"), QStringLiteral("-kfs"),
           QStringLiteral("Keep Folder Structure"));
}

TCustomProperties *TConverterCommandKeys::CustomProperties() const
{
    // The constructor hands the base a TCustomProperties, which this cast relies on.
    return static_cast<TCustomProperties *>(Properties);
}

void TConverterCommandKeys::AddParserKeys(QStringList &keyWords)
{
    // Extra words the parser must know as keys although no record here describes them; SetKey
    // handles "-nogui" itself.
    keyWords << QStringLiteral("-nogui") << QStringLiteral("wizard");
}

void TConverterCommandKeys::Clear()
{
    TCommandKeys::Clear();
    CustomProperties()->Files().Clear();
}

void TConverterCommandKeys::SetKey(const QString &name, const QString &value)
{
    TCustomProperties &props = *CustomProperties();
    const int n = PositionalCount;
    const QString last = u'%' + QString::number(n);

    // With a single positional parameter there is no destination, so it is a source.
    if (n == 1 && name == QStringLiteral("%1")) {
        AddSource(value);
        return;
    }
    if (name == last && NoDestination) {
        // A job without destination takes its last leading parameter as one more source.
        AddSource(value);
        return;
    }
    // Traced for the source "/pics/a.jpg": "b.png" has no folder part and becomes "/pics/b.png".
    // "out/" with one source becomes "out/a.jpg", then, being relative, is made absolute under the
    // current folder. A second destination throws.
    if (name == last) {
        if (!props.Destination().isEmpty())
            throw Exception(QStringLiteral("Odd destination ") + value);
        TFileList &files = props.Files();
        if (!hasFolderPart(value) && files.Count() > 0)
            props.SetDestination(ExtractFolder(files.Strings(0)) + value);
        else
            props.SetDestination(value);
        if (files.Count() == 1 && (IsPathDelim(value.back()) || isFolder(ExcludeSlash(value))))
            props.SetDestination(withSlash(value) + fileNamePart(files.Strings(0)));
        if (isRelative(props.Destination()))
            props.SetDestination(ExpandRelative(withSlash(QDir::currentPath()) + props.Destination()));
        // The type comes from the value as typed, not from the destination built above.
        TypeFromDestination(value);
        return;
    }
    if (name.startsWith(u'%')) {
        bool ok = false;
        // A name such as "%x" that is no number counts as position 0.
        int k = name.mid(1).toInt(&ok);
        if (!ok)
            k = 0;
        // Positions past PositionalCount came after the options, so they must be existing files.
        if (k > n) {
            // A positional parameter written after the options.
            if (!isFile(value))
                throw EInvalidParam(QStringLiteral("Unknown param \"") + value + u'"');
            AddSource(value);
        } else if (HasParam(QStringLiteral("list"), QStringLiteral("l"))) {
            props.SetDestination(value);
            TypeFromDestination(value);
        } else {
            AddSource(value);
        }
        return;
    }
    if (EqualText(name, QStringLiteral("list")) || EqualText(name, QStringLiteral("l"))) {
        LoadListFile(value);
        return;
    }
    // Params holds every parameter before any key is set, so "-r" applies even when written after
    // the sources.
    if (EqualText(name, QStringLiteral("-recurse")) || EqualText(name, QStringLiteral("-r")))
        return; // AddSource reads the switch from Params
    if (EqualText(name, QStringLiteral("-nogui"))) {
        props.SetNoGUI(true);
        return;
    }
    // Remembered so a type given by key is never replaced from the destination's extension; if the
    // key comes after the destination, its own write overrides anyway.
    if (EqualText(name, QStringLiteral("c")) || EqualText(name, QStringLiteral("ConvertType")))
        ConvertTypeGiven = true;
    TCommandKeys::SetKey(name, value);
}

void TConverterCommandKeys::TypeFromDestination(const QString &value)
{
    if (ConvertTypeGiven)
        return;
    const QString ext = ExtLower(value);
    if (!ext.isEmpty())
        CustomProperties()->SetConvertType(ext.toLatin1());
}

// E.g. extensions "jpg;png" give "*.jpg;*.png", and none give "*.*".
QString TConverterCommandKeys::FilterMask() const
{
    const QString exts = FilterExtensions();
    if (exts.isEmpty())
        return QStringLiteral("*.*");
    return QStringLiteral("*.") + ReplaceAll(exts, QStringLiteral(";"), QStringLiteral(";*."));
}

void TConverterCommandKeys::AddSource(const QString &value)
{
    TFileList &files = CustomProperties()->Files();
    const bool recurse = HasParam(QStringLiteral("-r"), QStringLiteral("-Recurse"));
    // A URL is added as given, without splitting on ';' or checking that it exists.
    if (value.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        value.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        files.Add(value);
        return;
    }
    const QChar cr(u'\r');
    // Each trimmed item is handled by kind: a mask scans its folder, a folder scans for the filter
    // mask, an existing file is added unfiltered, and anything else is tried as a literal name in
    // its folder. An item that adds nothing throws EFileNotFound, with the message's lines split
    // by carriage returns.
    for (const QString &piece : value.split(u';', Qt::SkipEmptyParts)) {
        const QString item = piece.trimmed();
        if (item.isEmpty())
            continue;
        if (item.contains(u'*') || item.contains(u'?')) {
            const QString folder = folderPartWithDrive(item);
            const QString mask = item.mid(folder.size());
            const auto matcher = BuildMatcher(mask);
            if (!ScanFolder(withSlash(folder), *matcher, recurse))
                throw EFileNotFound(QStringLiteral("No files found in the folder") + cr + item + cr +
                                    QStringLiteral("matching mask") + cr + mask);
        } else if (isFolder(ExcludeSlash(item))) {
            const auto matcher = BuildMatcher(FilterMask());
            if (!ScanFolder(withSlash(item), *matcher, recurse))
                throw EFileNotFound(QStringLiteral("No files found in the folder") + cr + item);
        } else if (isFile(item)) {
            files.Add(item);
        } else {
            const QString folder = ExtractFolder(item);
            const auto matcher = BuildMatcher(item.mid(folder.size()));
            if (!ScanFolder(folder, *matcher, recurse))
                throw EFileNotFound(QStringLiteral("No files found matching mask") + cr + item);
        }
    }
}

namespace {

// Identifies a folder by device and inode, ordered so a std::set can hold the folders seen.
struct FolderId
{
    dev_t dev;
    ino_t ino;
    bool operator<(const FolderId &o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// One scanner serves one ScanFolder call, holding references to the caller's list and matcher for
// that call. visited_ is shared by its recursive calls but not between calls, so a folder named by
// two items is read once for each.
class MaskScanner
{
public:
    MaskScanner(TFileList &files, const TAutoManager &matcher, bool recurse)
        : files_(files), matcher_(matcher), recurse_(recurse)
    {}

    // The folder must be empty or end with a delimiter, since names are appended to it directly.
    // Returns whether this folder or, when recursing, a subfolder added any file; a path that is
    // no folder, was seen already or cannot be opened adds none.
    bool scan(const QString &folder)
    {
        const QByteArray path = FsEncode(folder.isEmpty() ? QStringLiteral(".") : folder);
        struct stat st
        {
        };
        if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        // A folder reached twice (through a link) is read once, so link loops end.
        if (!visited_.insert({st.st_dev, st.st_ino}).second)
            return false;

        // The whole listing is read before anything is descended into, so a deep tree never
        // holds more than one folder open.
        std::vector<std::pair<QByteArray, unsigned char>> entries;
        if (DIR *dir = ::opendir(path.constData())) {
            while (const dirent *e = ::readdir(dir)) {
                const QByteArrayView name(e->d_name);
                if (name == "." || name == "..")
                    continue;
                entries.emplace_back(name.toByteArray(), e->d_type);
            }
            ::closedir(dir);
        }

        // Taken in the order a file manager shows them by name; subfolders fall among the files.
        std::vector<std::string_view> names;
        names.reserve(entries.size());
        for (const auto &entry : entries)
            names.emplace_back(entry.first.constData(), std::size_t(entry.first.size()));
        std::vector<std::uint32_t> order;
        order_.Arrange(names, order);

        bool added = false;
        for (const std::uint32_t index : order) {
            const auto &[raw, type] = entries[index];
            const QString name = FsDecode(raw);
            const QString full = folder + name;
            bool dir = type == DT_DIR;
            bool reg = type == DT_REG;
            // Entries whose type the listing leaves open, and links, are resolved with stat, so a
            // link to a folder is descended into and a link to a file is matched like the file.
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat est
                {
                };
                if (::stat(FsEncode(full).constData(), &est) != 0)
                    continue; // dangling link
                dir = S_ISDIR(est.st_mode);
                reg = S_ISREG(est.st_mode);
            }
            if (dir) {
                // The delimiter keeps names built one level down well formed.
                if (recurse_ && scan(full + PathDelim))
                    added = true;
            } else if (reg && matcher_.Matches(name)) {
                files_.Add(full);
                added = true;
            }
        }
        return added;
    }

private:
    TFileList &files_;
    const TAutoManager &matcher_;
    bool recurse_;
    std::set<FolderId> visited_;
    TNameOrder order_;
};

} // namespace

bool TConverterCommandKeys::ScanFolder(const QString &folder, const TAutoManager &matcher, bool recurse)
{
    MaskScanner scanner(CustomProperties()->Files(), matcher, recurse);
    return scanner.scan(folder);
}

// Lines are taken as they are, untrimmed, in any line-ending style and possibly UTF-16; blank
// lines are skipped.
void TConverterCommandKeys::LoadListFile(const QString &fileName)
{
    TFileList &files = CustomProperties()->Files();
    const QString text = ReadTextFile(fileName, true);
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.isEmpty())
            files.Add(line);
    files.MakeRelative();
}

// Runs after every key: any destination still set when the job takes none becomes one more source,
// so no path given is lost.
void TConverterCommandKeys::Validate()
{
    TCustomProperties &props = *CustomProperties();
    if (NoDestination && !props.Destination().isEmpty()) {
        props.Files().Add(props.Destination());
        props.SetDestination(QString());
    }
    props.Files().MakeRelative();
}

} // namespace kalido
