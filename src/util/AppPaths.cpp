/*
 * Computes and caches the program's three base locations: the XML folder beside the executable, an
 * application name taken from the executable's file name, and a per-user data folder. InitPaths
 * fills the cache once, ClearPaths empties it, and the accessors read it, returning empty strings
 * while nothing is cached. ComputeAppPaths is pure and can be called directly, for example with a
 * given executable path.
 */
#include "util/AppPaths.h"

#include "util/Paths.h"
#include "util/Text.h"

#include <optional>

namespace kalido {

namespace {

// Function-local static holding the one cached AppPaths. It stays empty until InitPaths runs.
std::optional<AppPaths> &current()
{
    static std::optional<AppPaths> paths;
    return paths;
}

// Lets the accessors return references even before InitPaths. A ClearPaths ends any reference
// handed out into the cached paths.
const AppPaths &currentOrEmpty()
{
    static const AppPaths empty;
    return current() ? *current() : empty;
}

// Example: "/opt/x/Big App.exe" gives "Big App.exe", then "Big App", then "Big app", then
// "Bigapp". The first character keeps its case, and everything from the first dot on is dropped.
QString appNameFrom(const QString &exePath)
{
    QString title = exePath.mid(ExtractFolder(exePath).size());
    const qsizetype dot = title.indexOf(u'.');
    if (dot >= 0)
        title.truncate(dot);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return ReplaceAll(title, QStringLiteral(" "), QString());
}

} // namespace

AppPaths ComputeAppPaths(const QString &exePath, const QString &appDataDir)
{
    AppPaths paths;
    const QString exeDir = ExtractFolder(exePath);
    paths.xmlDir = exeDir + QStringLiteral("XML") + PathDelim;
    paths.appName = appNameFrom(exePath);
    // An empty data folder falls back to the temporary folder. IncludeSlash ensures the fixed
    // sub-folder is appended after a delimiter.
    const QString dataDir = IncludeSlash(appDataDir.isEmpty() ? TempDir() : appDataDir);
    paths.userDir = dataDir + QStringLiteral("Orvane") + PathDelim + paths.appName + PathDelim;
    return paths;
}

void InitPaths()
{
    // Only the first call computes anything. Later calls keep the cached paths until ClearPaths.
    if (current())
        return;
    current() = ComputeAppPaths(ExePath(), AppDataDir());
}

void ClearPaths()
{
    current().reset();
}

const QString &XMLDir()
{
    return currentOrEmpty().xmlDir;
}
const QString &AppName()
{
    return currentOrEmpty().appName;
}
const QString &UserDir()
{
    return currentOrEmpty().userDir;
}

} // namespace kalido
