/*
 * Translates program texts through gettext catalogues read by Boost.Locale and keeps the lists of
 * languages offered to the user. One process-wide Engine holds the search folders, the language
 * code and the loaded locale; the language comes from the environment on first query, and the
 * locale is built by the first DTranslate and built again after UseLanguage or SetMessagesPaths
 * clear localeReady. TranslateComponent rewrites known text properties across an object tree,
 * storing English and translated texts as dynamic properties so a later pass can start from the
 * English. TLanguagesEx maps codes to system locales, and TGTLanguageList names installed
 * catalogues through it; both are created lazily.
 */
#include "shell/Languages.h"

#include "util/FsName.h"
#include "util/Paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <boost/locale.hpp>
#include <dirent.h>
#include <locale>

namespace kalido {

namespace {

// Each *Set flag tells an explicit value from the default; localeReady false means the locale must
// be rebuilt before the next translation.
struct Engine
{
    QStringList paths;
    bool pathsSet = false;
    QString language;
    bool languageSet = false;
    std::locale locale;
    bool localeReady = false;
    // False when no catalogue was loaded; DTranslate then returns texts unchanged without calling
    // Boost.Locale.
    bool hasMessages = false;
};

Engine &engine()
{
    static Engine e;
    return e;
}

QStringList defaultPaths()
{
    // QDir::cleanPath folds the ".." parts, so each entry is a plain absolute folder.
    const QString exe = ExeDir();
    return {QDir::cleanPath(exe + QStringLiteral("locale")),
            QDir::cleanPath(exe + QStringLiteral("../locale")),
            QDir::cleanPath(exe + QStringLiteral("../../locale")),
            QDir::cleanPath(exe + QStringLiteral("../share/kalido/locale"))};
}

// A language code as found in folder names and the environment: letters, digits, "_", "-", "@".
bool plausibleCode(const QString &code)
{
    // Refuses anything with ".", "/" or blanks, so a code from a folder name or the environment
    // can be put into a path or locale name as it stands.
    if (code.isEmpty() || code.size() > 32)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'-' || c == u'@';
    });
}

void loadLocale()
{
    Engine &e = engine();
    // Set before anything can fail, so a language whose catalogue cannot be loaded is tried once,
    // not at every translation.
    e.localeReady = true;
    e.hasMessages = false;
    e.locale = std::locale::classic();
    const QString code = GetCurrentLanguage();
    // English without a catalogue of its own shows the texts as written; an installed "en"
    // catalogue (reworded texts) is used like any other.
    if (!plausibleCode(code) ||
        (code == QLatin1String("en") && !GetListOfLanguages(QLatin1String(DefaultDomain)).contains(code)))
        return;
    // Boost.Locale wants "<lang>[_<country>].UTF-8[@modifier]"; a bare code throws on look-up.
    QString name = code;
    QString modifier;
    // Example: "pt-BR@x" becomes name "pt_BR" and modifier "@x", giving the locale name
    // "pt_BR.UTF-8@x".
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    name.replace(u'-', u'_');
    try {
        boost::locale::generator gen;
        // Folder names are passed in file-system encoding, the form Boost.Locale opens as a path.
        for (const QString &path : MessagesPaths())
            gen.add_messages_path(FsEncode(path).toStdString());
        gen.add_messages_domain(DefaultDomain);
        gen.add_messages_domain(LanguagesDomain);
        e.locale = gen((name + QStringLiteral(".UTF-8") + modifier).toStdString());
        // Without the message facet the locale has no catalogue, and DTranslate skips the look-up.
        e.hasMessages = std::has_facet<boost::locale::message_format<char>>(e.locale);
    } catch (const std::exception &) {
        // A catalogue Boost.Locale cannot read leaves the texts in English.
        e.locale = std::locale::classic();
        e.hasMessages = false;
    }
}

QStringList languagesIn(const QString &folder, const QString &domain)
{
    QStringList found;
    const QByteArray path = FsEncode(folder);
    // opendir lists the folder; a missing or unreadable folder just yields no languages.
    DIR *dir = opendir(path.constData());
    if (!dir)
        return found;
    while (dirent *entry = readdir(dir)) {
        const QString name = FsDecode(QByteArray(entry->d_name));
        // Names starting with a dot, and anything not shaped like a code, cannot be a language
        // folder.
        if (name.startsWith(u'.') || !plausibleCode(name))
            continue;
        const QString mo =
            folder + u'/' + name + QStringLiteral("/LC_MESSAGES/") + domain + QStringLiteral(".mo");
        // A language counts only when its catalogue for this domain exists as a file.
        if (QFileInfo(mo).isFile())
            found.append(name);
    }
    closedir(dir);
    found.sort();
    return found;
}

QString environmentLanguage()
{
    // The first non-empty variable wins, in the order gettext gives them precedence.
    for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(var);
        if (value.isEmpty())
            continue;
        value = value.section(u':', 0, 0); // LANGUAGE may list several
        // Drops the encoding but keeps a modifier: "de_DE.UTF-8@euro" becomes "de_DE@euro".
        if (const qsizetype dot = value.indexOf(u'.'); dot >= 0) {
            const qsizetype at = value.indexOf(u'@', dot);
            value = value.left(dot) + (at >= 0 ? value.mid(at) : QString());
        }
        return value;
    }
    return {};
}

QString initialLanguage()
{
    const QString wanted = environmentLanguage();
    if (wanted.isEmpty() || wanted == QLatin1String("C") || wanted == QLatin1String("POSIX"))
        return QStringLiteral("en");
    const QStringList installed = GetListOfLanguages(QLatin1String(DefaultDomain));
    if (installed.contains(wanted))
        return wanted;
    // Falls back from the full code to the bare language: "de_AT" or "sr@latin" not installed
    // tries "de" or "sr".
    const QString language = wanted.section(u'_', 0, 0).section(u'@', 0, 0);
    if (installed.contains(language))
        return language;
    return QStringLiteral("en");
}

// ---- component translation ----

const char *const englishPrefix = "_kalido_en_";
const char *const translatedPrefix = "_kalido_tr_";
const char *const ignoreProperty = "_kalido_notranslate";

void translateProperty(QObject *object, const char *property)
{
    // Properties named in the object's ignore list are left as the program set them.
    const QStringList ignored = object->property(ignoreProperty).toStringList();
    if (ignored.contains(QLatin1String(property)))
        return;
    const QByteArray englishKey = QByteArray(englishPrefix) + property;
    const QByteArray translatedKey = QByteArray(translatedPrefix) + property;
    const QString current = object->property(property).toString();
    const QVariant stored = object->property(englishKey.constData());
    QString english;
    // The current text still equals what was stored as translated, so the program has not changed
    // it and the stored English is the source; after a switch from German, for example, the German
    // text maps back to its English.
    if (stored.isValid() && object->property(translatedKey.constData()).toString() == current)
        english = stored.toString();
    else
        english = current; // never translated, or the program set a new text since
    // An empty text never translated gets no dynamic properties, so untouched objects stay free of
    // them.
    if (english.isEmpty() && !stored.isValid())
        return;
    const QString translated = Translate(english);
    object->setProperty(englishKey.constData(), english);
    object->setProperty(translatedKey.constData(), translated);
    // The property is written only when the text changes, which avoids needless setter calls on
    // each pass.
    if (translated != current)
        object->setProperty(property, translated);
}

void translateObject(QObject *object)
{
    // Window titles are translated only for top-level windows, and each widget class gets just the
    // one text property it shows.
    if (object->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(object);
        if (widget->isWindow())
            translateProperty(object, "windowTitle");
        translateProperty(object, "toolTip");
        translateProperty(object, "statusTip");
        translateProperty(object, "whatsThis");
        if (qobject_cast<QAbstractButton *>(object) || qobject_cast<QLabel *>(object))
            translateProperty(object, "text");
        else if (qobject_cast<QGroupBox *>(object) || qobject_cast<QMenu *>(object))
            translateProperty(object, "title");
        else if (qobject_cast<QLineEdit *>(object))
            translateProperty(object, "placeholderText");
    } else if (qobject_cast<QAction *>(object)) {
        translateProperty(object, "text");
    }
}

} // namespace

QStringList MessagesPaths()
{
    Engine &e = engine();
    // An empty SetMessagesPaths leaves pathsSet false, so the defaults are computed anew on each
    // call.
    return e.pathsSet ? e.paths : defaultPaths();
}

void SetMessagesPaths(const QStringList &paths)
{
    Engine &e = engine();
    e.paths = paths;
    e.pathsSet = !paths.isEmpty();
    // Forces the next translation to load the catalogues from the new folders.
    e.localeReady = false;
}

QStringList GetListOfLanguages(const QString &domain)
{
    QStringList codes;
    for (const QString &path : MessagesPaths()) {
        for (const QString &code : languagesIn(path, domain)) {
            // A language found in several folders is listed once, at its first position.
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    return codes;
}

void UseLanguage(const QString &code)
{
    Engine &e = engine();
    // An implausible code falls back to "en" instead of being stored.
    e.language = plausibleCode(code) ? code : QStringLiteral("en");
    // Marks the language as chosen so GetCurrentLanguage no longer consults the environment.
    e.languageSet = true;
    e.localeReady = false;
}

QString GetCurrentLanguage()
{
    Engine &e = engine();
    // The environment is read once, on the first query, and the answer kept.
    if (!e.languageSet) {
        e.language = initialLanguage();
        e.languageSet = true;
    }
    return e.language;
}

QString Translate(const QString &text)
{
    return DTranslate(QLatin1String(DefaultDomain), text);
}

QString DTranslate(const QString &domain, const QString &text)
{
    // An empty message id would return the catalogue's header.
    if (text.isEmpty())
        return text;
    Engine &e = engine();
    // The locale is built lazily, so UseLanguage and SetMessagesPaths take effect at the next
    // translation.
    if (!e.localeReady)
        loadLocale();
    if (!e.hasMessages)
        return text;
    try {
        const std::string id = text.toStdString();
        // Looks the text up in the given domain of the loaded locale; a text without translation
        // comes back unchanged.
        const std::string result = boost::locale::translate(id).str(e.locale, domain.toStdString());
        return QString::fromStdString(result);
    } catch (const std::exception &) {
        // A look-up failure leaves the text in English instead of breaking the caller.
        return text;
    }
}

void TranslateComponent(QObject *root)
{
    if (!root)
        return;
    // findChildren searches recursively by default, so the root and every descendant are visited.
    translateObject(root);
    for (QObject *child : root->findChildren<QObject *>())
        translateObject(child);
}

void TranslateIgnore(QObject *object, const char *property)
{
    QStringList ignored = object->property(ignoreProperty).toStringList();
    if (!ignored.contains(QLatin1String(property))) {
        ignored.append(QLatin1String(property));
        // The list is kept as a dynamic property on the object, which translateProperty reads
        // back.
        object->setProperty(ignoreProperty, ignored);
    }
}

// ---- TLanguagesEx ----

TLanguagesEx::TLanguagesEx()
{
    locales_ = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The C locale has no language code and is removed before indices are taken, so each stored
    // index points into the final list.
    locales_.removeIf([](const QLocale &l) { return l.language() == QLocale::C; });
    // Codes are inserted into a list sorted without regard to case; a code already present
    // keeps its first locale.
    auto add = [this](const QString &code, qsizetype index) {
        if (code.isEmpty())
            return;
        const QString key = code.toLower();
        auto it = std::lower_bound(lookup_.begin(), lookup_.end(), key,
                                   [](const auto &entry, const QString &k) { return entry.first < k; });
        // Only the first locale for a code is kept; later locales of the same language or country
        // do not replace it.
        if (it != lookup_.end() && it->first == key)
            return;
        // Inserting at the lower bound keeps lookup_ sorted, which LocaleOf's binary search needs.
        lookup_.insert(it, {key, index});
    };
    for (qsizetype i = 0; i < locales_.size(); ++i) {
        const QLocale &l = locales_[i];
        const QString language = QLocale::languageToCode(l.language());
        add(language, i);
        const QString territory = QLocale::territoryToCode(l.territory());
        // A locale with a country also answers to "lang_COUNTRY", e.g. "de_AT", besides "de".
        if (!territory.isEmpty())
            add(language + u'_' + territory, i);
    }
}

QString TLanguagesEx::Name(qsizetype i) const
{
    // i must be below Count(); there is no bounds check.
    return QLocale::languageToString(locales_[i].language());
}

std::optional<QLocale> TLanguagesEx::LocaleOf(const QString &code) const
{
    const QString key = code.toLower();
    auto it = std::lower_bound(lookup_.begin(), lookup_.end(), key,
                               [](const auto &entry, const QString &k) { return entry.first < k; });
    // A code not in the table gives no locale instead of a nearest match.
    if (it == lookup_.end() || it->first != key)
        return std::nullopt;
    return locales_[it->second];
}

// ---- TGTLanguageList ----

namespace {

QString languageName(const TLanguagesEx &languages, const QString &code)
{
    const std::optional<QLocale> locale = languages.LocaleOf(code);
    // Unknown codes are shown as "<unknown>", which is looked up in the languages domain like any
    // other name.
    const QString name = locale ? QLocale::languageToString(locale->language()) : QStringLiteral("<unknown>");
    return DTranslate(QLatin1String(LanguagesDomain), name);
}

} // namespace

void TGTLanguageList::Fill(const TLanguagesEx &languages)
{
    // Both lists are cleared together and appended in step, so each index names one language in
    // both.
    names_.clear();
    codes_.clear();
    bool english = false;
    for (const QString &code : GetListOfLanguages(QLatin1String(DefaultDomain))) {
        names_.append(languageName(languages, code));
        codes_.append(code);
        if (code == QLatin1String("en"))
            english = true;
    }
    // English is offered last when no "en" catalogue is installed, since its texts are written in
    // the program.
    if (!english) {
        names_.append(languageName(languages, QStringLiteral("en")));
        codes_.append(QStringLiteral("en"));
    }
}

namespace {
std::unique_ptr<TLanguagesEx> languagesEx;
std::unique_ptr<TGTLanguageList> languageList;
} // namespace

void CreateLanguagesEx()
{
    // Creates the instance only once; later calls reuse it.
    if (!languagesEx)
        languagesEx = std::make_unique<TLanguagesEx>();
}

TLanguagesEx &LanguagesEx()
{
    CreateLanguagesEx();
    return *languagesEx;
}

TGTLanguageList &LanguageList()
{
    if (!languageList) {
        languageList = std::make_unique<TGTLanguageList>();
        // Filled once, with the language names in the language current at that moment.
        languageList->Fill(LanguagesEx());
    }
    return *languageList;
}

void FreeLanguages()
{
    // Both are released; the next LanguagesEx or LanguageList call creates them again.
    languageList.reset();
    languagesEx.reset();
}

} // namespace kalido
