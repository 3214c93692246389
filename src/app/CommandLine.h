#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

namespace kalido {

// What the user asked for on the command line.
struct TCommandLine
{
    enum class TAction { Wizard, Help, Version, Error };

    TAction Action = TAction::Wizard;
    // The project file to open ("kalido FILE.kdp") or to play ("--start FILE.kdp"); may be empty.
    QString ProjectFile;
    // Play the project at once, without the wizard.
    bool Start = false;
    // The help text (Help), the version line (Version) or the translated error (Error).
    QString Text;
};

// The program's arguments, the program's own name first, decoded with FsDecode so that file
// names that are not valid UTF-8 keep their bytes.
QStringList DecodeArguments(int argc, char **argv);

// Whether the arguments ask for help or the version, which are printed without a window.
bool WantsTextOnly(const QStringList &arguments);

// Parses the arguments (as DecodeArguments gives them; the options of the toolkit already taken
// out). Texts come in the current language. Needs an application object.
TCommandLine ParseCommandLine(const QStringList &arguments);

// Why FileName cannot be opened as a project (translated, naming the file), or an empty string
// when it is a readable project file whose values all load.
QString CheckProjectFile(const QString &fileName);

// Serves the texts of Qt's command-line parser ("Usage:", "Options:", its errors) from the
// program's catalogues.
class TParserTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace kalido
