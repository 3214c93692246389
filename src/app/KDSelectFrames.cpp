/*
 * Builds the wizard's two source pages, photos and music, on a common base that offers either a
 * folder with an "Include subfolders" box or a list of files dropped onto the page. The page's
 * mode follows the settings' file list: LoadPage shows a tinted count and disables the subfolders
 * box when the list holds files, and StorePage and DroppedMode read that disabled box as dropped
 * mode. A drop adds matching files through the subclass's AddDroppedItems, then either advances
 * the wizard or reloads the page. Typing in the folder edit leaves dropped mode again. The music
 * page adds a choice between the folder and a CD drive, whose list is refilled on device messages
 * from the bus.
 */
#include "app/KDSelectFrames.h"

#include "app/AppDialogs.h"
#include "app/Pictures.h"
#include "files/FileList.h"
#include "project/KDProperties.h"
#include "services/MessageBus.h"
#include "shell/Languages.h"
#include "shell/ProjectData.h"
#include "util/Paths.h"
#include "wizard/Controls.h"
#include "wizard/CustomWizard.h"
#include "wizard/ErrorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace kalido {

namespace {

// Controls sit below the page header, which is 61 pixels high.
constexpr int HeaderHeight = 61;

// Converts page coordinates into body coordinates by lifting the top by the header height; for
// example, at(12, 92, 306, 16) places a control at y 31 inside the body.
QRect at(int left, int top, int width, int height)
{
    return QRect(left, top - HeaderHeight, width, height);
}

// A drag counts only when it carries URLs and offers a copy, move or link action; null mime data
// is refused.
bool acceptsDrop(const QMimeData *data, Qt::DropActions actions)
{
    return data && data->hasUrls() && (actions & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
}

// Tints only the Base role, the background behind the edit's text, and leaves the rest of the
// palette as it was.
void setEditColor(QWidget *edit, const QColor &color)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, color);
    edit->setPalette(p);
}

// One lister is shared by every music page in the process and stays empty until SetDriveLister
// assigns one; while it is empty, RefreshDrives falls back to cd::ListDrives.
TKDSelectMusicWizardFrame::TDriveLister &driveLister()
{
    static TKDSelectMusicWizardFrame::TDriveLister lister;
    return lister;
}

} // namespace

// ---- Common select page -----------------------------------------------------------------------

TKDCommonSelectWizardFrame::TKDCommonSelectWizardFrame(QWidget *owner) : TKDCommonWizardFrame(owner)
{
    lblFolder_ = new QLabel(QStringLiteral("Select folder:"), Body());
    lblFolder_->setObjectName(QStringLiteral("lblFolder"));
    lblFolder_->setGeometry(at(12, 92, 306, 16));

    edFolder_ = new TxButtonEdit(Body());
    edFolder_->setObjectName(QStringLiteral("edFolder"));
    edFolder_->setGeometry(at(12, 111, 306, 22));
    // Drops on the edit belong to the page, not to the edit's own text drop.
    edFolder_->setAcceptDrops(false);
    // The browse button's handler runs through RunGuarded, as the drop handler does.
    connect(edFolder_, &TxButtonEdit::ButtonClick, this,
            [this] { RunGuarded([this] { edFolderSubEditButton0Click(); }); });

    cbSubFolders_ = new QCheckBox(QStringLiteral("Include subfolders"), Body());
    cbSubFolders_->setObjectName(QStringLiteral("cbSubFolders"));
    cbSubFolders_->setGeometry(at(32, 144, 286, 18));

    // Each subclass gives this box its text, tooltip and place, since only the subclass knows its
    // formats.
    cbMoreFormats_ = new QCheckBox(Body());
    cbMoreFormats_->setObjectName(QStringLiteral("cbMoreFormats"));

    // The drop target covers the whole page.
    setAcceptDrops(true);
}

bool TKDCommonSelectWizardFrame::DroppedMode() const
{
    // Dropped mode has no flag of its own: a disabled subfolders box is the flag, set by LoadPage
    // and DropTargetDrop and cleared by edFolderChange.
    return !cbSubFolders_->isEnabled();
}

void TKDCommonSelectWizardFrame::LoadPage()
{
    // Any earlier text-change connection is dropped first, so repeated loads never stack handlers
    // and the base load's write to the edit cannot trigger edFolderChange.
    disconnect(changeHandler_);
    // An empty list means folder mode: the base class loads the bound folder settings, and the
    // edit gets its normal background back.
    if (GetFileList().Count() == 0) {
        TKDCommonWizardFrame::LoadPage();
        setEditColor(edFolder_, palette().color(QPalette::Base));
        cbSubFolders_->setEnabled(true);
        return;
    }
    // With 12 files in the list, for example, the edit reads "12 files dropped".
    edFolder_->setText(Translate(QStringLiteral("%1 files dropped")).arg(GetFileList().Count()));
    setEditColor(edFolder_, QColor::fromRgb(DroppedColor));
    cbSubFolders_->setEnabled(false);
    // The base load is skipped in this branch, so the further-formats box is set from the settings
    // by hand.
    cbMoreFormats_->setChecked(MoreFormats());
    // Connected after the text is set, so that setting it does not count as the user's change.
    changeHandler_ = connect(edFolder_, &QLineEdit::textChanged, this, [this] { edFolderChange(); });
}

void TKDCommonSelectWizardFrame::edFolderChange()
{
    // The first edit of the count text returns the page to folder mode; the handler disconnects
    // itself, so it runs at most once per load.
    setEditColor(edFolder_, palette().color(QPalette::Base));
    cbSubFolders_->setEnabled(true);
    disconnect(changeHandler_);
}

void TKDCommonSelectWizardFrame::StorePage()
{
    // The further-formats switch is stored in both modes, which is why this line comes before the
    // early return.
    SetMoreFormats(cbMoreFormats_->isChecked());
    if (!cbSubFolders_->isEnabled())
        return; // dropped mode: the dropped list stays and the folder settings keep their values
    // Leaving in folder mode empties the dropped list first, so the next load sees folder mode;
    // the base class then stores the bound settings.
    GetFileList().Clear();
    TKDCommonWizardFrame::StorePage();
}

void TKDCommonSelectWizardFrame::edFolderSubEditButton0Click()
{
    // The dialog starts from the edit's text, or from the subclass's fallback location when that
    // text names no folder; a cancelled dialog returns an empty string and leaves the edit alone.
    const QString folder = BrowseFolder(this, Translate(QStringLiteral("Select folder")),
                                        BrowseStart(edFolder_->text(), BrowseFallback()));
    if (!folder.isEmpty())
        edFolder_->setText(QDir::toNativeSeparators(folder));
}

void TKDCommonSelectWizardFrame::DropTargetDrop(const QStringList &items)
{
    // The count taken before the drop shows whether the drop added anything: a list that stays
    // empty, or one whose size does not change, both count as nothing found.
    const int before = GetFileList().Count();
    SetMoreFormats(cbMoreFormats_->isChecked()); // a drop finds what the box shows
    AddDroppedItems(items);
    if (GetFileList().Count() == 0 || GetFileList().Count() == before) {
        // Nothing suitable: the page stays as it was.
        ShowMessage(this, Translate(QStringLiteral("Can not find suitable files")));
        return;
    }
    // Disabling the box puts the page into dropped mode at once, so if the wizard advances,
    // StorePage keeps the list instead of clearing it.
    cbSubFolders_->setEnabled(false);
    TCustomWizard *wizard = Wizard();
    // With Next enabled, the drop moves straight on to the next page; otherwise the page reloads
    // to show the new count and tint.
    if (wizard->bnNext()->isEnabled())
        wizard->bnNextClick();
    else
        LoadPage();
}

void TKDCommonSelectWizardFrame::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event); // a drag entering is a drag moving, as far as the page cares
}

void TKDCommonSelectWizardFrame::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event->mimeData(), event->possibleActions()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKDCommonSelectWizardFrame::dropEvent(QDropEvent *event)
{
    // A drop gets the same test as a drag move; a refused drop is ignored and its data is never
    // read.
    if (!acceptsDrop(event->mimeData(), event->possibleActions())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The paths are taken out of the mime data here and handed to DropTargetDrop inside
    // RunGuarded.
    const QStringList items = DroppedPaths(*event->mimeData());
    RunGuarded([this, &items] { DropTargetDrop(items); });
}

// ---- Photo page -------------------------------------------------------------------------------

TKDSelectPhotoWizardFrame::TKDSelectPhotoWizardFrame(QWidget *owner) : TKDCommonSelectWizardFrame(owner)
{
    // The photo page puts its further-formats box and a hidden note below the folder controls; the
    // note is bold and tinted, and any typing in the folder edit hides it.
    Image()->setPixmap(HeaderPicture(QStringLiteral("photos")));
    Label1()->setText(QStringLiteral("Select folder with photos\nor drag photos here from a file manager"));
    cbMoreFormats()->setText(QStringLiteral("Also PNG, WebP, HEIC and AVIF pictures"));
    cbMoreFormats()->setToolTip(
        QStringLiteral("Also files ending in .png, .webp, .heic, .heif, .avif and .jxl (JPEG XL)"));
    cbMoreFormats()->setGeometry(at(12, 180, 306, 18));

    lblNote_ = new QLabel(Body());
    lblNote_->setObjectName(QStringLiteral("lblNote"));
    lblNote_->setGeometry(at(12, 200, 306, 34));
    lblNote_->setWordWrap(true);
    lblNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = lblNote_->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(170, 40, 0));
    lblNote_->setPalette(p);
    QFont bold = lblNote_->font();
    bold.setBold(true);
    lblNote_->setFont(bold);
    lblNote_->hide();
    // textEdited fires only for the user's typing, not for setText, so loading the page or picking
    // a folder with the browse button leaves the note showing.
    connect(edFolder(), &QLineEdit::textEdited, this, [this] { ShowNote(QString()); });
}

void TKDSelectPhotoWizardFrame::ShowNote(const QString &text)
{
    // The note names a folder of the user's: it is data, not a text of the program.
    lblNote_->setText(text);
    TranslateIgnore(lblNote_, "text");
    // An empty text hides the label, so ShowNote(QString()) is the way to clear the note.
    lblNote_->setVisible(!text.isEmpty());
}

void TKDSelectPhotoWizardFrame::StorePage()
{
    // The note is cleared only after the base store has run.
    TKDCommonSelectWizardFrame::StorePage();
    ShowNote(QString());
}

QString TKDSelectPhotoWizardFrame::BrowseFallback() const
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void TKDSelectPhotoWizardFrame::InitPage()
{
    // Each entry pairs a settings property with the control whose object name follows the '=';
    // these are the names given to the controls in the constructors.
    SetBindings({QStringLiteral("PhotoSource=edFolder"), QStringLiteral("PhotoSubFolders=cbSubFolders"),
                 QStringLiteral("PhotoMoreFormats=cbMoreFormats")});
}

bool TKDSelectPhotoWizardFrame::MoreFormats()
{
    return KDSettings()->PhotoMoreFormats();
}

void TKDSelectPhotoWizardFrame::SetMoreFormats(bool value)
{
    KDSettings()->SetPhotoMoreFormats(value);
}

void TKDSelectPhotoWizardFrame::AddDroppedItems(const QStringList &items)
{
    TKDProperties *settings = KDSettings();
    // Dropped paths are filtered by the photo extensions and appended to the photo file list held
    // in the settings.
    settings->AddDroppedItems(settings->PhotoFiles(), settings->PhotoExtensions(), {}, items);
}

TFileList &TKDSelectPhotoWizardFrame::GetFileList()
{
    return KDSettings()->PhotoFiles();
}

// ---- Music page -------------------------------------------------------------------------------

void TKDSelectMusicWizardFrame::SetDriveLister(TDriveLister lister)
{
    // Replaces the shared lister for all music pages; existing pages also use it on their next
    // refresh, because RefreshDrives reads it each time.
    driveLister() = std::move(lister);
}

TKDSelectMusicWizardFrame::TKDSelectMusicWizardFrame(QWidget *owner) : TKDCommonSelectWizardFrame(owner)
{
    // The music layout shifts the folder controls right to make room for the folder radio button,
    // and puts the CD choice and drive list below them.
    Image()->setPixmap(HeaderPicture(QStringLiteral("music")));
    Label1()->setText(QStringLiteral("Select music source\nor drag music here from a file manager"));

    rbFolder_ = new QRadioButton(Body());
    rbFolder_->setObjectName(QStringLiteral("rbFolder"));
    rbFolder_->setGeometry(at(12, 86, 18, 18));
    lblFolder()->setGeometry(at(32, 88, 286, 16));
    edFolder()->setGeometry(at(32, 111, 286, 22));
    cbSubFolders()->setGeometry(at(52, 140, 266, 18));

    rbCD_ = new QRadioButton(QStringLiteral("Use music from CD"), Body());
    rbCD_->setObjectName(QStringLiteral("rbCD"));
    rbCD_->setGeometry(at(12, 176, 306, 20));
    lblDrive_ = new QLabel(QStringLiteral("Drive:"), Body());
    lblDrive_->setObjectName(QStringLiteral("lblDrive"));
    lblDrive_->setGeometry(at(32, 207, 70, 16));
    cbDrive_ = new QComboBox(Body());
    cbDrive_->setObjectName(QStringLiteral("cbDrive"));
    cbDrive_->setGeometry(at(104, 203, 214, 22));
    // As with the folder edit, drops over the drive list are left to the page.
    cbDrive_->setAcceptDrops(false);
    cbMoreFormats()->setText(QStringLiteral("Also FLAC, Opus, M4A and WAV tracks"));
    cbMoreFormats()->setToolTip(QStringLiteral("Also files ending in .flac, .opus, .m4a and .wav"));
    cbMoreFormats()->setGeometry(at(12, 240, 306, 18));

    // Entering the folder edit or ticking the box picks the folder; entering the drive list, the CD.
    edFolder()->installEventFilter(this);
    cbDrive_->installEventFilter(this);
    // clicked fires only for the user's clicks, so ticking or unticking "Include subfolders"
    // selects the folder source.
    connect(cbSubFolders(), &QCheckBox::clicked, this, [this] { rbFolder_->setChecked(true); });

    // The bus is kept so that the destructor unsubscribes from the same one; with no bus, the
    // drive list stays as InitPage filled it.
    if ((bus_ = MessageBus()))
        bus_->Subscribe(QStringList{QStringLiteral("device.arrival"), QStringLiteral("device.remove")},
                        TMessageEvent(this, &TKDSelectMusicWizardFrame::DeviceChanged));
}

TKDSelectMusicWizardFrame::~TKDSelectMusicWizardFrame()
{
    // The bus holds no reference to the page: end the subscription before the page goes.
    if (bus_ && MessageBus() == bus_)
        bus_->UnsubscribeAll(this);
}

bool TKDSelectMusicWizardFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user's own moves count: the focus the wizard hands the page must not pick a choice.
    bool entered = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::FocusIn) {
        // Focus from a mouse click, Tab, Backtab or a shortcut counts as entering; other reasons,
        // such as the OtherFocusReason that FocusPage uses, do not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        entered = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                  reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    }
    if (entered) {
        // A disabled drive list cannot select the CD choice.
        if (watched == edFolder())
            rbFolder_->setChecked(true);
        else if (watched == cbDrive_ && cbDrive_->isEnabled())
            rbCD_->setChecked(true);
    }
    // The event is never swallowed here; the base filter still sees it.
    return TKDCommonSelectWizardFrame::eventFilter(watched, event);
}

void TKDSelectMusicWizardFrame::InitPage()
{
    SetBindings({QStringLiteral("MusicSource=edFolder"), QStringLiteral("MusicSubFolders=cbSubFolders"),
                 QStringLiteral("MusicMoreFormats=cbMoreFormats")});
    // The drive list is filled once when the page is set up, and again on each device message.
    RefreshDrives();
}

bool TKDSelectMusicWizardFrame::MoreFormats()
{
    return KDSettings()->MusicMoreFormats();
}

void TKDSelectMusicWizardFrame::SetMoreFormats(bool value)
{
    KDSettings()->SetMusicMoreFormats(value);
}

void TKDSelectMusicWizardFrame::DeviceChanged(IMessageBus &, const QString &, const QVariant &)
{
    RefreshDrives();
}

void TKDSelectMusicWizardFrame::RefreshDrives()
{
    const QList<cd::CdDrive> drives = driveLister() ? driveLister()() : cd::ListDrives();
    {
        // The guard covers only the rebuild; its scope ends before the enabled states are set
        // below.
        const TUpdatesGuard frozen(cbDrive_);
        cbDrive_->clear();
        for (const cd::CdDrive &drive : drives)
            cbDrive_->addItem(drive.displayName, drive.device);
    }
    const bool any = cbDrive_->count() > 0;
    cbDrive_->setEnabled(any);
    rbCD_->setEnabled(any);
    lblDrive_->setEnabled(any);
    // Every refresh with the CD choice selected moves the selection back to the folder, even when
    // drives remain.
    if (rbCD_->isChecked())
        rbFolder_->setChecked(true);
    // When there are drives, the first becomes current; with none, the index stays at -1, which
    // StorePage treats as no drive.
    if (any)
        cbDrive_->setCurrentIndex(0);
}

void TKDSelectMusicWizardFrame::selectNone()
{
    // Auto-exclusive buttons cannot all be unchecked, so exclusivity is lifted while both are
    // cleared and restored afterwards.
    rbFolder_->setAutoExclusive(false);
    rbCD_->setAutoExclusive(false);
    rbFolder_->setChecked(false);
    rbCD_->setChecked(false);
    rbFolder_->setAutoExclusive(true);
    rbCD_->setAutoExclusive(true);
}

void TKDSelectMusicWizardFrame::LoadPage()
{
    TKDCommonSelectWizardFrame::LoadPage();
    const TMusicSourceMode mode = KDSettings()->MusicSourceMode();
    // A disabled CD choice, meaning no drives, forces the folder even when the settings name the
    // CD; a mode that is neither folder nor CD leaves both buttons unselected.
    if (mode == TKDProperties::msmFolder || !rbCD_->isEnabled())
        rbFolder_->setChecked(true);
    else if (mode == TKDProperties::msmCD)
        rbCD_->setChecked(true);
    else
        selectNone();
}

void TKDSelectMusicWizardFrame::StorePage()
{
    TKDCommonSelectWizardFrame::StorePage();
    TKDProperties *settings = KDSettings();
    // Without a drive to take (the drives went away while neither choice was selected) the
    // folder is the only source left.
    if (rbFolder_->isChecked() || cbDrive_->currentIndex() < 0) {
        settings->SetMusicSourceMode(TKDProperties::msmFolder);
        return;
    }
    settings->SetMusicSourceMode(TKDProperties::msmCD);
    // In CD mode, the current drive's device, passed through IncludeSlash, overwrites the music
    // source that the base store has just written from the folder edit.
    settings->SetMusicSource(IncludeSlash(cbDrive_->currentData().toString()));
}

void TKDSelectMusicWizardFrame::FocusPage()
{
    // Focus is given with OtherFocusReason, which the event filter ignores, so focusing the page
    // never changes the selected source; with neither button selected, nothing takes focus.
    if (rbFolder_->isChecked())
        edFolder()->setFocus(Qt::OtherFocusReason);
    else if (rbCD_->isChecked())
        cbDrive_->setFocus(Qt::OtherFocusReason);
}

void TKDSelectMusicWizardFrame::AddDroppedItems(const QStringList &items)
{
    TKDProperties *settings = KDSettings();
    // Dropped paths are filtered by the music extensions and appended to the music file list held
    // in the settings.
    settings->AddDroppedItems(settings->MusicFiles(), settings->MusicExtensions(), {}, items);
}

QString TKDSelectMusicWizardFrame::BrowseFallback() const
{
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

TFileList &TKDSelectMusicWizardFrame::GetFileList()
{
    return KDSettings()->MusicFiles();
}

} // namespace kalido
