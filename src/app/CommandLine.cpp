/*
 * Turns the program's arguments into a TCommandLine and checks a project file before it is opened.
 * Arguments are decoded byte by byte with FsDecode. WantsTextOnly is a plain scan that needs no
 * application object, while ParseCommandLine builds a QCommandLineParser with translated option
 * texts. CheckProjectFile tests the file with stat and an open, then parses it as XML and loads
 * every value into a scratch property set. TParserTranslator passes the parser's own texts to
 * Translate.
 */
#include "app/CommandLine.h"

#include "project/CustomProperties.h"
#include "shell/Languages.h"
#include "store/XmlIni.h"
#include "util/FsName.h"

#include <QCommandLineParser>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalido {

namespace {

// Projects are a few hundred bytes; anything this large is something else.
constexpr qint64 MaxProjectFileSize = 16 * 1024 * 1024;

} // namespace

QStringList DecodeArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << FsDecode(QByteArray(argv[i]));
    return arguments;
}

bool WantsTextOnly(const QStringList &arguments)
{
    // Starts at 1 to skip the program's name. A "--" ends the options, so in "kalido -- -h" the
    // "-h" is not taken as a request for help.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?") ||
            a == QLatin1String("--help-all") || a == QLatin1String("-v") || a == QLatin1String("--version"))
            return true;
    }
    return false;
}

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Translate(QStringLiteral("Shows a folder of photos full screen with music.")));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption start(
        QStringLiteral("start"), Translate(QStringLiteral("Plays the project at once, without the wizard.")),
        Translate(QStringLiteral("file")));
    parser.addOption(start);
    parser.addPositionalArgument(Translate(QStringLiteral("file")),
                                 Translate(QStringLiteral("A project (.kdp) to open in the wizard.")),
                                 QStringLiteral("[%1]").arg(Translate(QStringLiteral("file"))));

    TCommandLine result;
    if (!parser.parse(arguments)) {
        result.Action = TCommandLine::TAction::Error;
        result.Text = parser.errorText();
        return result;
    }
    // help-all has no option object here, so it is looked up by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.Action = TCommandLine::TAction::Help;
        result.Text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCommandLine::TAction::Version;
        result.Text = QStringLiteral("Kalido %1\n").arg(QStringLiteral(KALIDO_VERSION));
        return result;
    }
    // Positional files and --start files are pooled. "kalido a.kdp --start b.kdp" gives two files
    // and is an error, while "--start a.kdp" alone sets both Start and ProjectFile.
    QStringList files = parser.positionalArguments();
    const QStringList startFiles = parser.values(start);
    files << startFiles;
    if (files.size() > 1) {
        result.Action = TCommandLine::TAction::Error;
        result.Text = Translate(QStringLiteral("Only one project can be opened at a time."));
        return result;
    }
    result.Start = !startFiles.isEmpty();
    if (!files.isEmpty())
        result.ProjectFile = files.first();
    return result;
}

QString CheckProjectFile(const QString &fileName)
{
    // Through the name's own bytes: QFileInfo would not find a name that is not valid UTF-8.
    struct stat st
    {
    };
    if (fileName.isEmpty() || ::stat(FsEncode(fileName).constData(), &st) != 0)
        return Translate(QStringLiteral("The project %1 does not exist.")).arg(fileName);
    if (S_ISDIR(st.st_mode))
        return Translate(QStringLiteral("%1 is a folder, not a project file.")).arg(fileName);
    // A device, a pipe or a file far larger than any project is never read to its end.
    if (!S_ISREG(st.st_mode) || st.st_size > MaxProjectFileSize)
        return Translate(QStringLiteral("%1 is not a Kalido project.")).arg(fileName);
    // The open only proves that the file can be read. The descriptor is closed at once, and
    // NewXMLIni reads the file again.
    const int fd = FsOpen(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Translate(QStringLiteral("The project %1 cannot be read.")).arg(fileName);
    ::close(fd);
    // Any std::exception from reading the XML or loading a value becomes the one message about an
    // unusable value.
    try {
        const std::shared_ptr<IXMLIni> project = NewXMLIni(fileName);
        if (!project->OpenKey(QStringLiteral("project"), false))
            return Translate(QStringLiteral("%1 is not a Kalido project.")).arg(fileName);
        // Every value must load, so that opening the project never leaves it half applied.
        const std::unique_ptr<TCustomProperties> scratch = PropertiesClass().Create();
        scratch->LoadFrom(*project);
    } catch (const std::exception &) {
        return Translate(QStringLiteral("The project %1 holds a value that cannot be used.")).arg(fileName);
    }
    return QString();
}

QString TParserTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    // An empty string tells Qt that this translator has no text, so the next translator or the
    // English source is used.
    if (qstrcmp(context, "QCommandLineParser") != 0 || !sourceText)
        return QString();
    const QString english = QString::fromUtf8(sourceText);
    const QString text = Translate(english);
    // Giving back the English unchanged would count as a translation, so an untranslated text is
    // reported as missing instead.
    return text == english ? QString() : text;
}

} // namespace kalido
