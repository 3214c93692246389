/*
 * Keeps the interface language and the folder where the project dialogs start. The language code
 * goes to and comes from a "language" key of an IXMLIni, and any EXMLIniFailure becomes false or
 * an empty string. UseSavedLanguage applies the code only when it is "en" or has an installed
 * catalogue. The project folder is held in a function-local static that NoteProjectFile sets and
 * ProjectDialogFolder checks first.
 */
#include "app/AppSettings.h"

#include "shell/Languages.h"
#include "store/ProjectList.h"
#include "store/XmlIni.h"
#include "util/FsName.h"
#include "util/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace kalido {

namespace {

const QString LanguageKey = QStringLiteral("language");
const QString CodeValue = QStringLiteral("code");

QString &lastProjectFolder()
{
    static QString folder;
    return folder;
}

// Uses stat on the name's own bytes, so a folder whose name is not valid UTF-8 is still found; an
// empty path never counts as a folder.
bool isFolder(const QString &path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && ::stat(FsEncode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool SaveLanguageChoice(IXMLIni &ini, const QString &code)
{
    try {
        if (!ini.OpenKey(LanguageKey, true))
            return false;
        ini.WriteString(CodeValue, code);
        return ini.UpdateFile();
    } catch (const EXMLIniFailure &) {
        return false;
    }
}

QString SavedLanguageChoice(IXMLIni &ini)
{
    try {
        if (!ini.OpenKey(LanguageKey, false))
            return QString();
        return ini.ReadString(CodeValue, QString()).trimmed();
    } catch (const EXMLIniFailure &) {
        return QString();
    }
}

bool UseSavedLanguage(IXMLIni &ini)
{
    const QString code = SavedLanguageChoice(ini);
    if (code.isEmpty())
        return false;
    if (code != QLatin1String("en") && !GetListOfLanguages(QString::fromLatin1(DefaultDomain)).contains(code))
        return false;
    UseLanguage(code);
    return true;
}

QString ProjectDialogFolder(IXMLIni *ini)
{
    if (isFolder(lastProjectFolder()))
        return lastProjectFolder();
    if (ini) {
        try {
            const QStringList saved = SavedProjects(*ini);
            // Walks back from the last entry, so the last listed project whose folder still exists
            // wins over earlier ones.
            for (qsizetype i = saved.size() - 1; i >= 0; --i) {
                const QString folder = ExcludeSlash(ExtractFolder(saved[i]));
                if (isFolder(folder))
                    return folder;
            }
        } catch (const EXMLIniFailure &) {
        }
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return isFolder(documents) ? documents : QDir::homePath();
}

void NoteProjectFile(const QString &fileName)
{
    lastProjectFolder() = ExcludeSlash(ExtractFolder(fileName));
}

} // namespace kalido
