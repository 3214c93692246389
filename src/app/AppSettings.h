#pragma once

#include <QString>

namespace kalido {

class IXMLIni;

// The interface language chosen in the menu, kept in "desktop.xml" as <language code="de"/>.
// False when the file could not be written.
bool SaveLanguageChoice(IXMLIni &ini, const QString &code);
// The saved code; empty when none was saved.
QString SavedLanguageChoice(IXMLIni &ini);
// Makes the saved language the one in use when its catalogue is installed (English always is),
// ahead of the language the environment asks for. True when it was applied.
bool UseSavedLanguage(IXMLIni &ini);

// The folder the open and save dialogs of projects start in: the folder of the project opened
// or saved last in this run, else that of the newest saved project that still exists, else the
// documents folder, else home.
QString ProjectDialogFolder(IXMLIni *ini);
// Remembers the folder of a project just opened or saved.
void NoteProjectFile(const QString &fileName);

// The MIME type of project files, as the desktop knows it.
inline constexpr const char *ProjectMimeType = "application/x-kalido-project";

} // namespace kalido
