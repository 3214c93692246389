/*
 * Builds the wizard page that edits the photo display time and saves the current settings as a
 * project file. LoadPage fills the edit from KDSettings and StorePage writes it back. The save
 * button asks for a file name and stores the page first, so the typed time is included, and then
 * SaveProject writes the file. After a successful write, the project is noted for the dialogs,
 * added to the desktop's recent files and added to the saved-project list in the settings Ini.
 */
#include "app/KDOptionsFrame.h"

#include "app/AppDialogs.h"
#include "app/Pictures.h"
#include "app/AppSettings.h"
#include "app/RecentlyUsed.h"
#include "project/KDProperties.h"
#include "shell/Languages.h"
#include "shell/ProjectData.h"
#include "store/ProjectList.h"
#include "store/XmlIni.h"
#include "util/Paths.h"
#include "wizard/ErrorBox.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace kalido {

TKDOptionsWizardFrame::TKDOptionsWizardFrame(QWidget *owner) : TKDCommonWizardFrame(owner)
{
    Image()->setPixmap(HeaderPicture(QStringLiteral("options")));
    Label1()->setText(QStringLiteral("Setup the slideshow options"));

    lblTimeout_ = new QLabel(QStringLiteral("Photo display time:"), Body());
    lblTimeout_->setObjectName(QStringLiteral("lblTimeout"));
    lblTimeout_->setGeometry(16, 80 - 61, 172, 16);
    edTimeout_ = new QLineEdit(Body());
    edTimeout_->setObjectName(QStringLiteral("edTimeout"));
    edTimeout_->setGeometry(192, 77 - 61, 64, 22);
    lblSeconds_ = new QLabel(QStringLiteral("seconds"), Body());
    lblSeconds_->setObjectName(QStringLiteral("lblSeconds"));
    lblSeconds_->setGeometry(262, 80 - 61, 76, 16);

    auto *bvl1 = new QFrame(Body());
    bvl1->setObjectName(QStringLiteral("bvl1"));
    bvl1->setFrameShape(QFrame::HLine);
    bvl1->setFrameShadow(QFrame::Sunken);
    bvl1->setGeometry(16, 120 - 61, 302, 2);

    bnSaveProject_ = new QPushButton(QStringLiteral("Save project as..."), Body());
    bnSaveProject_->setObjectName(QStringLiteral("bnSaveProject"));
    bnSaveProject_->setGeometry(16, 144 - 61, 220, 25);
    bnSaveProject_->setAutoDefault(false);
    connect(bnSaveProject_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { bnSaveProjectClick(); }); });
}

void TKDOptionsWizardFrame::LoadPage()
{
    TKDCommonWizardFrame::LoadPage();
    edTimeout_->setText(QString::number(KDSettings()->Timeout()));
}

void TKDOptionsWizardFrame::StorePage()
{
    TKDCommonWizardFrame::StorePage();
    bool ok = false;
    // The text is trimmed and read in base 10. " 5 " gives 5, while "5s" or "0x5" fail and leave
    // Timeout as it was.
    const int value = edTimeout_->text().trimmed().toInt(&ok, 10);
    if (ok)
        KDSettings()->SetTimeout(value);
}

void TKDOptionsWizardFrame::bnSaveProjectClick()
{
    // The dialog's title names the file type and stays as written.
    TProjectData *env = ProjectData();
    // The start folder is looked up on each click, so it follows the last project opened or saved
    // in this run.
    const QString chosen = SaveFileName(this, QStringLiteral("Save SlideShow as..."), ProjectFilter(),
                                        ProjectDialogFolder(env ? env->Ini().get() : nullptr));
    if (chosen.isEmpty())
        return;
    // The page is stored only after a file was chosen, so cancelling the dialog leaves the
    // settings untouched.
    StorePage();
    SaveProject(chosen);
}

bool TKDOptionsWizardFrame::SaveProject(const QString &fileName)
{
    const QString path = ForceExt(fileName, QStringLiteral(".kdp"));
    TKDProperties *settings = KDSettings();
    {
        const std::shared_ptr<IXMLIni> project = NewXMLIni(path);
        // If the key cannot be opened, no settings are written, and UpdateFile alone decides
        // whether the save counts as a success.
        if (project->OpenKey(QStringLiteral("project"), true))
            settings->SaveTo(*project);
        if (!project->UpdateFile()) {
            // Listing a project that is not on disk would offer the user a file that does not exist.
            ShowMessage(this, Translate(QStringLiteral("The project could not be saved to %1")).arg(path),
                        true);
            return false;
        }
    }
    NoteProjectFile(path);
    // File managers offer it among the recent files; a list that cannot be updated is no loss.
    AddRecentlyUsed(RecentlyUsedFile(), path, QString::fromLatin1(ProjectMimeType));
    TProjectData *env = ProjectData();
    if (!env || !env->Ini())
        return true;
    // Comparing the counts before and after shows whether RememberProject changed the number of
    // entries. Only such a change triggers ReloadProjectCount.
    const int before = SavedProjects(*env->Ini()).size();
    const bool listWritten = RememberProject(*env->Ini(), path);
    if (SavedProjects(*env->Ini()).size() != before)
        settings->ReloadProjectCount();
    // Still returns true, because the project itself is on disk.
    if (!listWritten)
        ShowMessage(this,
                    Translate(QStringLiteral("The project was saved, but the list of saved projects "
                                             "could not be written to %1"))
                        .arg(env->Ini()->GetFileName()),
                    true);
    return true;
}

} // namespace kalido
