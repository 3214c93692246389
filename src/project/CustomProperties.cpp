/*
 * Holds the base settings object (a destination path and a file list), the destination folder
 * remembered for the whole process, text persistence of the published properties, and the factory
 * that makes the registered settings class. Setting a destination updates the remembered folder,
 * and SuggestDestination reads it back first. SaveTo and LoadFrom both walk the name list that
 * BuildPropNames makes once. They write an empty set as "<empty>" and an empty string as "<#0>",
 * so that such a value still loads. DoneCustomProperties empties the factory and the remembered
 * folder.
 */
#include "project/CustomProperties.h"

#include "files/FileList.h"
#include "util/FsProbe.h"
#include "project/PropertyAccess.h"
#include "store/XmlIni.h"
#include "util/Errors.h"
#include "util/Paths.h"
#include "util/Text.h"

#include <QDir>
#include <QMetaEnum>

#include <algorithm>

namespace kalido {

namespace {

// A function-local static, made on first use and shared by every properties object.
QString &lastDestinationFolder()
{
    static QString folder;
    return folder;
}

// The folder part of a destination: up to and including its last delimiter, or the drive of a
// Windows-style "C:name"; empty for a bare name.
QString destinationFolder(const QString &path)
{
    QString folder = ExtractFolder(path);
    // Only an ASCII letter followed by a colon counts as a drive: "C:show" gives "C:", while a
    // bare "show" stays empty.
    if (folder.isEmpty() && path.size() >= 2 && path[1] == u':' && path[0].isLetter() &&
        path[0].unicode() < 128)
        folder = path.left(2);
    return folder;
}

// Path with the extension of its last name part replaced by ext ("" removes it, dot included).
QString changeExt(const QString &path, const QString &ext)
{
    // cut starts at the end, so a name without a dot keeps all of it and only gains the new
    // extension. The backward scan stops at the first delimiter, so a dot in a folder part is
    // never taken for an extension. Only the last dot counts: "trip.tar.gz" with "zip" gives
    // "trip.tar.zip".
    qsizetype cut = path.size();
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsPathDelim(path[i]))
            break;
        if (path[i] == u'.') {
            cut = i;
            break;
        }
    }
    QString out = path.left(cut);
    if (!ext.isEmpty())
        out += u'.' + ext;
    return out;
}

QString fileNamePart(const QString &path)
{
    return path.mid(ExtractFolder(path).size());
}

} // namespace

const QString &LastDestinationFolder()
{
    return lastDestinationFolder();
}

void SetLastDestinationFolder(const QString &folder)
{
    lastDestinationFolder() = folder;
}

TCustomProperties::TCustomProperties(QObject *parent) : QObject(parent), files_(std::make_unique<TFileList>())
{}

TCustomProperties::~TCustomProperties() = default;

int TCustomProperties::FileCount() const
{
    return files_->Count();
}

void TCustomProperties::SetDestination(const QString &value)
{
    destination_ = value;
    // An existing folder is remembered with a trailing delimiter. Otherwise the file path's folder
    // part is remembered, and for a bare name that part is empty, which clears the remembered
    // folder.
    SetLastDestinationFolder(IsExistingFolder(value) ? IncludeSlash(value) : destinationFolder(value));
}

QString TCustomProperties::GetDefaultFolder()
{
    QString folder;
    // Falls back to the home folder when the documents-folder lookup fails or yields an empty
    // path.
    if (GetSpecialFolder(CSIDL_PERSONAL, folder) && !folder.isEmpty())
        return folder;
    return QDir::homePath();
}

void TCustomProperties::SuggestDestination()
{
    // The folder is the remembered one if set, else the list's base path unless that is read-only,
    // else the default folder.
    QString folder = LastDestinationFolder();
    if (folder.isEmpty() && !files_->BasePath().isEmpty() && !IsReadOnlyFolder(files_->BasePath()))
        folder = files_->BasePath();
    if (folder.isEmpty())
        folder = IncludeSlash(GetDefaultFolder());

    // With one file the destination is the folder plus that entry with targetExt_ as its
    // extension. For example "/home/u/" and "trip.jpg" with "kds" give "/home/u/trip.kds". With
    // any other count, only the folder is used.
    if (files_->Count() == 1) {
        // A list never made relative holds a full path: only its name goes after the folder.
        QString entry = files_->Strings(0);
        if (files_->BasePath().isEmpty())
            entry = fileNamePart(entry);
        SetDestination(folder + changeExt(entry, targetExt_));
    } else {
        SetDestination(folder);
    }
}

void TCustomProperties::SetConvertType(const QByteArray &name)
{
    // A missing, non-enum or read-only ConvertType makes this return quietly, without throwing.
    const auto prop = FindPublishedProperty(*metaObject(), "ConvertType");
    if (!prop || prop->kind != TPropKind::Enumeration || !prop->writable)
        return;

    // Underscores are dropped and case is folded, then the name is tested as a suffix of each
    // lowercased key. Values are tried in ascending order, so when several keys end alike the
    // lowest value wins.
    const QString wanted = LowerAscii(QString::fromLatin1(name).remove(u'_'));
    const QMetaEnum e = prop->meta.enumerator();
    std::vector<int> values;
    for (int i = 0; i < e.keyCount(); ++i)
        values.push_back(e.value(i));
    std::sort(values.begin(), values.end());

    if (!wanted.isEmpty()) {
        for (int v : values) {
            const QString key = LowerAscii(QString::fromLatin1(e.valueToKey(v)));
            if (key.endsWith(wanted)) {
                prop->meta.write(this, QVariant(v));
                return;
            }
        }
    }
    // Reached for an empty name or when no key ends with it.
    throw Exception(QStringLiteral("Invalid convert method: ") + QString::fromLatin1(name));
}

const QStringList &TCustomProperties::PropNames()
{
    // Built once and cached, so a later change to excludedKeys_ does not alter the list.
    BuildPropNames();
    return *propNames_;
}

void TCustomProperties::BuildPropNames()
{
    if (propNames_)
        return;
    QStringList names;
    for (const TPropInfo &p : PublishedProperties(*metaObject())) {
        const QString name = QString::fromLatin1(p.name);
        // A plain substring test: a name that is the tail of an excluded key is excluded too.
        if (!excludedKeys_.contains(LowerAscii(name) + u';'))
            names.append(name);
    }
    propNames_ = std::move(names);
}

void TCustomProperties::SaveTo(IXMLIni &store)
{
    BuildPropNames();
    for (const QString &name : *propNames_) {
        const auto prop = FindPublishedProperty(*metaObject(), name.toLatin1());
        if (!prop)
            continue;
        // LoadFrom skips empty text. An empty set or string stored as-is would therefore leave the
        // current value in place on load, hence the placeholders.
        QString text = GetPropText(*this, *prop);
        if (text.isEmpty() && prop->kind == TPropKind::Set)
            text = QStringLiteral("<empty>");
        else if (text.isEmpty() && prop->kind == TPropKind::AnsiString)
            text = QStringLiteral("<#0>");
        store.WriteString(name, text);
    }
}

void TCustomProperties::LoadFrom(IXMLIni &store)
{
    BuildPropNames();
    for (const QString &name : *propNames_) {
        const auto prop = FindPublishedProperty(*metaObject(), name.toLatin1());
        // Read-only and object properties are written by SaveTo but never read back.
        if (!prop || !prop->writable || prop->kind == TPropKind::Object)
            continue;
        QString text = store.ReadString(name, QString());
        if (text.isEmpty())
            continue;
        if (prop->kind == TPropKind::Set && EqualText(text, QStringLiteral("<empty>")))
            text.clear();
        else if (prop->kind == TPropKind::AnsiString && EqualText(text, QStringLiteral("<#0>")))
            text.clear();
        SetPropText(*this, *prop, text);
    }
}

bool TCustomProperties::CanStart()
{
    return true;
}

std::unique_ptr<TCustomProperties> TPropertiesClass::Create() const
{
    // Empty until a class is registered, and again after DoneCustomProperties.
    if (!make_)
        throw Exception(QStringLiteral("PropertiesClass not defined"));
    return make_();
}

std::unique_ptr<TCustomProperties> TPropertiesClass::CreateForCommandLine() const
{
    auto obj = Create();
    // Set after construction, so the constructor always sees it false.
    obj->commandLine_ = true;
    return obj;
}

TPropertiesClass &PropertiesClass()
{
    static TPropertiesClass cls;
    return cls;
}

void DoneCustomProperties()
{
    // After this, Create throws until a class is registered again.
    PropertiesClass() = TPropertiesClass();
    SetLastDestinationFolder(QString());
}

} // namespace kalido
