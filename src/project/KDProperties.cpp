/*
 * Holds the slideshow settings on top of the base settings. These are the source folders,
 * extension sets built on demand and dropped when a "more formats" switch changes, a cached count
 * of saved projects, and drop handling that turns dropped files, folders and links into list
 * entries. AddDroppedItems first turns the list's relative entries back into full paths. It then
 * passes each item to AddDroppedItem, which hands folders to ScanDroppedFolder. dropVisited_
 * exists only during AddDroppedItems and records canonical folder paths, so each folder is scanned
 * once per drop and link cycles end.
 */
#include "project/KDProperties.h"

#include "files/FileList.h"
#include "files/NameOrder.h"
#include "files/StringHash.h"
#include "project/CommonFolders.h"
#include "util/FsProbe.h"
#include "shell/ProjectData.h"
#include "store/XmlIni.h"
#include "util/FsName.h"
#include "util/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace kalido {

namespace {

struct DirEntry
{
    QString name;
    unsigned char type;
};

// The names in a folder with their d_type, in the order a file manager shows them by name, read
// in one go so that no folder stays open while its subfolders are scanned. Empty when the folder
// cannot be read.
std::vector<DirEntry> readFolder(const QString &folder, TNameOrder &order)
{
    std::vector<DirEntry> out;
    DIR *dir = ::opendir(FsEncode(folder).constData());
    if (!dir)
        return out;
    std::vector<std::pair<std::string, unsigned char>> raw;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        // Skips the "." and ".." entries.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        raw.emplace_back(n, e->d_type);
    }
    ::closedir(dir);
    // The views point into raw's strings, so raw must not grow or shrink while they are in use.
    std::vector<std::string_view> names(raw.size());
    std::transform(raw.begin(), raw.end(), names.begin(),
                   [](const auto &r) { return std::string_view(r.first); });
    std::vector<std::uint32_t> indexes;
    // indexes receives positions in raw, in display order.
    order.Arrange(names, indexes);
    out.reserve(raw.size());
    for (const std::uint32_t i : indexes)
        out.push_back({FsDecode(QByteArray::fromStdString(raw[i].first)), raw[i].second});
    return out;
}

QString canonical(const QString &path)
{
    // realpath resolves links and "..", so two routes to one folder yield one key. When it fails,
    // the path without its trailing delimiter is the key.
    char buf[PATH_MAX];
    if (::realpath(FsEncode(path).constData(), buf))
        return FsDecode(QByteArray(buf));
    return ExcludeSlash(path);
}

bool hasExtension(const TWideStringHash &extensions, const QString &path)
{
    const QString ext = ExtLower(path);
    // The set holds dotted entries, so "x.jpg" is looked up as ".jpg". A name without an extension
    // never matches.
    return !ext.isEmpty() && extensions.Contains(QString(u'.' + ext));
}

} // namespace

// The default photo and music sources come from GetCommonFolder.
TKDProperties::TKDProperties(QObject *parent)
    : TCustomProperties(parent), photoSource_(GetCommonFolder(2)), musicSource_(GetCommonFolder(4)),
      musicFiles_(std::make_unique<TFileList>()), photoFiles_(std::make_unique<TFileList>())
{}

TKDProperties::~TKDProperties() = default;

void TKDProperties::LoadFrom(IXMLIni &store)
{
    // The base LoadFrom skips keys missing from the store, so without this reset an older project
    // would keep the switches' current values.
    SetPhotoMoreFormats(false);
    SetMusicMoreFormats(false);
    TCustomProperties::LoadFrom(store);
}

const QString TKDProperties::PhotoMoreExtensions = QStringLiteral("png;webp;heic;heif;avif;jxl");
const QString TKDProperties::MusicMoreExtensions = QStringLiteral("flac;opus;m4a;wav");

TWideStringHash &TKDProperties::PhotoExtensions()
{
    // Built on the first call after construction or after a switch change.
    if (!photoExtensions_) {
        photoExtensions_ = std::make_unique<TWideStringHash>();
        photoExtensions_->AddExtensions(QStringLiteral("jpg;jpeg;tif;tiff"));
        if (photoMoreFormats_)
            photoExtensions_->AddExtensions(PhotoMoreExtensions);
    }
    return *photoExtensions_;
}

TWideStringHash &TKDProperties::MusicExtensions()
{
    if (!musicExtensions_) {
        musicExtensions_ = std::make_unique<TWideStringHash>();
        musicExtensions_->AddExtensions(QStringLiteral("wma;mp3;ogg;cda"));
        if (musicMoreFormats_)
            musicExtensions_->AddExtensions(MusicMoreExtensions);
    }
    return *musicExtensions_;
}

void TKDProperties::SetPhotoMoreFormats(bool value)
{
    // The set is dropped only on a real change, and rebuilt on next use. A reference returned
    // earlier no longer refers to a live set after a change.
    if (value != photoMoreFormats_)
        photoExtensions_.reset();
    photoMoreFormats_ = value;
}

void TKDProperties::SetMusicMoreFormats(bool value)
{
    if (value != musicMoreFormats_)
        musicExtensions_.reset();
    musicMoreFormats_ = value;
}

int TKDProperties::ProjectCount() const
{
    // Fills the cache from a const getter; the cached fields are mutable.
    if (!projectCountLoaded_)
        const_cast<TKDProperties *>(this)->ReloadProjectCount();
    return projectCount_;
}

void TKDProperties::ReloadProjectCount()
{
    // Marked loaded before anything can fail, so a missing or unreadable store counts 0 and is not
    // read again until ReloadProjectCount.
    projectCountLoaded_ = true;
    projectCount_ = 0;
    std::shared_ptr<IXMLIni> store;
    // A provider, when set, takes precedence over the environment's store.
    if (storeProvider_)
        store = storeProvider_();
    else if (TProjectData *env = ProjectData())
        store = env->Ini();
    if (!store)
        return;
    try {
        // Leave the store's open key as it was: other code shares this store.
        const std::shared_ptr<IXMLNode> previous = store->GetCurrentNode();
        if (store->OpenKey(QStringLiteral("projects"), false)) {
            if (const std::shared_ptr<IXMLNode> node = store->GetCurrentNode())
                projectCount_ = node->ChildCount();
        }
        if (previous)
            store->SetCurrentNode(previous);
    } catch (const EXMLIniFailure &) {
        // An unreadable list counts as no saved projects.
    }
}

void TKDProperties::AddDroppedItems(TFileList &list, const TWideStringHash &extensions,
                                    const TDropFolderEvent &onFolder, const QStringList &items)
{
    // Entries of an earlier drop are relative to the BasePath of that drop. Turn them back into
    // full paths so that the MakeRelative below finds the base shared by old and new entries.
    if (!list.BasePath().isEmpty()) {
        // Each pair keeps an entry's full name and its attached object.
        std::vector<std::pair<QString, StoredObject *>> entries;
        entries.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i)
            entries.emplace_back(list.FullName(i), list.Objects(i));
        // The entries stay, only their form changes: their objects must survive the Clear.
        TDeleteObjectEvent onDelete = std::move(list.OnDeleteObject);
        // With the handler detached, Clear does not delete the objects that are added back below;
        // the handler is restored afterwards.
        list.OnDeleteObject = nullptr;
        list.Clear();
        list.OnDeleteObject = std::move(onDelete);
        for (const auto &[path, object] : entries)
            list.AddObject(path, object);
    }

    // dropVisited_ exists only while items are processed and is reset even if an item throws.
    // ScanDroppedFolder called from anywhere else therefore does nothing.
    struct VisitedScope
    {
        std::optional<QSet<QString>> &visited;
        explicit VisitedScope(std::optional<QSet<QString>> &v) : visited(v) { visited.emplace(); }
        ~VisitedScope() { visited.reset(); }
    } scope(dropVisited_);

    for (const QString &item : items)
        AddDroppedItem(list, extensions, onFolder, item);
    list.MakeRelative();
}

bool TKDProperties::AddDroppedItem(TFileList &list, const TWideStringHash &extensions,
                                   const TDropFolderEvent &onFolder, const QString &path)
{
    QString p = path;
    // The link target is stripped of its delimiter, so IncludeSlash below gives a folder target
    // exactly one.
    if (IsSymLink(p))
        p = ExcludeSlash(ResolveShortcut(p));
    if (p.isEmpty())
        return false;
    if (IsExistingFolder(p)) {
        ScanDroppedFolder(list, extensions, onFolder, IncludeSlash(p));
        return false;
    }
    if (IsRegularFile(p) && hasExtension(extensions, p)) {
        list.Add(p);
        return true;
    }
    return false;
}

void TKDProperties::ScanDroppedFolder(TFileList &list, const TWideStringHash &extensions,
                                      const TDropFolderEvent &onFolder, const QString &folder)
{
    // Outside AddDroppedItems there is no visited set, so no scan happens.
    if (!dropVisited_)
        return;

    // Depth first, a subfolder's files right where the subfolder is listed, but on a stack of
    // our own: links can chain any number of folders without making their paths longer.
    struct Frame
    {
        QString folder;
        std::vector<DirEntry> entries;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    TNameOrder order;
    // A folder is marked visited before onFolder runs, so the callback fires once per distinct
    // folder. An aborted folder stays marked, so a later link to it is skipped too.
    const auto enter = [&](const QString &f) {
        const QString key = canonical(f);
        if (dropVisited_->contains(key))
            return;
        dropVisited_->insert(key);
        bool abort = false;
        if (onFolder) {
            onFolder(f, abort);
            if (abort)
                return;
        }
        stack.push_back({f, readFolder(f, order)});
    };

    enter(folder);
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before any subfolder is entered, so scanning resumes after that
        // subfolder once its frame is popped.
        const DirEntry &entry = top.entries[top.next++];
        QString q = top.folder + entry.name;
        unsigned char type = entry.type;
        // lstat rather than stat, so a link is reported as a link and resolved below like the
        // others. An entry that cannot be examined is skipped, and other kinds get type 0, which
        // counts as neither folder nor file.
        if (type == DT_UNKNOWN) {
            struct stat st
            {
            };
            if (::lstat(FsEncode(q).constData(), &st) != 0)
                continue;
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : 0;
        }
        bool isFolder = false;
        bool isFile = false;
        if (type == DT_LNK) {
            // An empty result means the link could not be resolved, and the entry is skipped.
            // Otherwise the target's own kind decides.
            q = ResolveShortcut(q);
            if (q.isEmpty())
                continue;
            isFolder = IsExistingFolder(q);
            isFile = !isFolder && IsRegularFile(q);
        } else {
            isFolder = type == DT_DIR;
            isFile = type == DT_REG;
        }

        if (isFolder)
            enter(IncludeSlash(q)); // top may dangle from here on
        else if (isFile && hasExtension(extensions, q))
            list.Add(q);
    }
}

void RegisterKDProperties()
{
    // Makes TKDProperties the class that Create builds.
    PropertiesClass() = TPropertiesClass::Of<TKDProperties>();
}

} // namespace kalido
