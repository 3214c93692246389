#pragma once

#include "player/FolderScan.h"
#include "player/PhotoView.h"

#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QEventLoop;
class QLabel;
class QMenu;
class QTimer;

namespace kalido {

class TKDProperties;
class TFileList;
class TIdleInhibitor;
class TPreviewForm;

// The music half of the player. TPreviewForm makes one per window in FormCreate through the
// installed factory and drives it only through these calls; everything about tracks, streams,
// the track index and the end-of-track chaining lives behind it.
class TPreviewMusic
{
public:
    virtual ~TPreviewMusic() = default;

    // Called once, when the first photo is on screen (or, when the music folder is still being
    // read then, as soon as it has been): start walking the list from its first entry
    // (TrackIndex 0, then PlayNextTrack). The list is the settings object's MusicFiles and stays
    // unchanged from then on; it may be empty (a silent show).
    virtual void Start(TFileList &tracks) = 0;

    // The window closed (end of the photos, Escape, or a show that never opened). The form calls
    // it with shown = false when no photo was put on screen: the wizard comes back, so the music
    // must stop. With shown = true the program is about to end; stopping is allowed but not needed.
    virtual void WindowClosed(bool shown) = 0;
};

// Makes the music object of a new player window. The form owns the result; nullptr means a
// silent player.
using TPreviewMusicFactory = std::function<std::unique_ptr<TPreviewMusic>(TPreviewForm &form)>;

// The full-screen slideshow player: a borderless window covering one screen that shows the
// photos of the settings object one after another, each entering with a random transition.
// While a photo is on screen the next one is prepared on a worker thread; a photo folder is read
// on a thread of its own and feeds the show while it runs. The user may pause, step and jump
// with the keyboard or the right-click menu.
class TPreviewForm : public QDialog
{
    Q_OBJECT

public:
    // view: the picture surface; nullptr builds the real one (libvips loading, QPainter
    // transitions). Tests pass a fake.
    explicit TPreviewForm(std::unique_ptr<TPhotoView> view = nullptr, QWidget *parent = nullptr);
    ~TPreviewForm() override;

    // Installs the factory every later TPreviewForm uses for its music (process-wide).
    static void SetMusicFactory(TPreviewMusicFactory factory);

    // The screen holding the centre of window (the one a user would say it stands on).
    static QScreen *ScreenOf(const QWidget *window);
    // The screen the show covers; the primary screen when not set or gone.
    void SetTargetScreen(QScreen *screen) { targetScreen_ = screen; }
    // Replaces the folder scan of Run (tests slow it down or feed it by hand).
    void SetPhotoLister(TFolderScan::Lister lister) { photoLister_ = std::move(lister); }

    // Fills empty lists from the source folders (on worker threads), shows the first photo as
    // soon as one is found, starts the music, covers the target screen and runs modally.
    // Returns when the window closes, or without opening it when no photo can be shown.
    void Run(TKDProperties *settings);

    // True once a photo has been put on screen.
    bool Shown() const { return shown_; }

    TPhotoView *View() const { return view_; }
    TPreviewMusic *Music() const { return music_.get(); }
    QTimer *ImageTimer() const { return tmrImage_; }
    QTimer *CursorTimer() const { return tmrCursor_; }
    QAction *CloseAction() const { return miClose_; }
    QMenu *PopupMenu() const { return popup_; }
    // The list index of the photo on screen; -1 before the first.
    int CurrentIndex() const { return current_; }
    bool Paused() const { return paused_; }
    // True while the photo folder is still being read.
    bool Scanning() const { return scanning_; }
    // The info line and the keys panel as shown; hidden widgets when off.
    QLabel *InfoLine() const { return infoLine_; }
    QLabel *KeysPanel() const { return keysPanel_; }
    QWidget *PauseMark() const { return pauseMark_; }

    // Off: each photo is read when it is due, the photo timer stopped meanwhile (the rhythm's
    // anchor in the measurements). On by default.
    void SetPrepareAhead(bool on) { prepareAhead_ = on; }

    // Effect numbers come from this function; tests replace it to make the order predictable.
    void SetEffectChooser(std::function<int()> chooser) { chooseEffect_ = std::move(chooser); }

    // The photo display time used for Timeout seconds: at least one second, so that zero or a
    // negative value neither flashes through the show nor stops it.
    static int DisplayTimeMs(int timeout);

    // Shows the next photo: at once when it is prepared, else as soon as it is.
    void ShowNextPhoto();
    void tmrImageTimer();
    void tmrCursorTimer();
    void ViewMouseMove();
    void miViewCloseClick();

    // The keys (also in the right-click menu).
    void TogglePause();
    void NextPhoto();
    void PreviousPhoto();
    void FirstPhoto();
    void ToggleInfo();
    void ToggleKeys();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Request { None, Ahead, Jump };

    void FormCreate();
    QAction *addCommand(const char *text, QList<QKeySequence> keys, void (TPreviewForm::*slot)());
    void buildOverlays();
    void placeOverlays();
    void PhotoLoaded(int candidate);
    void advance(bool onTime);
    void showPrepared(bool onTime);
    // Starts preparing the photo after the one on screen, when there is one to try.
    void prepareNext();
    void load(Request kind, const QList<int> &candidates);
    // Entries from start on that may be photos, at most a batch of them.
    QList<int> candidatesFrom(int start) const;
    // The nearest photo shown before index (or the first one) known to be readable.
    int knownPhotoBefore(int index, bool first) const;
    void photosFound(const QStringList &files);
    void photoScanDone();
    void musicScanDone(const QStringList &files);
    void startMusic();
    void updateInfo();
    void updateKeysPanel();
    // Ends the show: hides the window when it is up, or tells Run not to open it.
    void CloseWindow();
    void FinishShow();

    enum class Entry : char { Unknown, Photo, NotPhoto };

    TKDProperties *properties_ = nullptr;
    TPhotoView *view_ = nullptr;
    std::unique_ptr<TPreviewMusic> music_;
    std::unique_ptr<TIdleInhibitor> inhibitor_;
    std::unique_ptr<TFolderScan> photoScan_;
    std::unique_ptr<TFolderScan> musicScan_;
    TFolderScan::Lister photoLister_;
    QPointer<QScreen> targetScreen_;
    QTimer *tmrImage_ = nullptr;
    QTimer *tmrCursor_ = nullptr;
    QAction *miClose_ = nullptr;
    QAction *miViewClose_ = nullptr;
    QAction *miPause_ = nullptr;
    QAction *miInfo_ = nullptr;
    QAction *miKeys_ = nullptr;
    QMenu *popup_ = nullptr;
    QLabel *infoLine_ = nullptr;
    QLabel *keysPanel_ = nullptr;
    QWidget *pauseMark_ = nullptr;
    QEventLoop *waitForFirst_ = nullptr;
    std::function<int()> chooseEffect_;

    bool shown_ = false;
    // PhotoIndex: the next entry to try after the photo on screen.
    int photoIndex_ = 0;
    int current_ = -1;
    // What loading found out about each entry of the photo list.
    std::vector<Entry> entries_;
    // The pending load and the list indices handed to the view for it, in the order tried.
    Request request_ = Request::None;
    QList<int> candidates_;
    // The list index of the picture loaded and waiting in the view; -1 when none.
    int prepared_ = -1;
    // The next photo is due (timer or key) but not ready yet.
    bool advanceWanted_ = false;
    bool paused_ = false;
    bool prepareAhead_ = true;
    bool scanning_ = false;
    bool musicPending_ = false;
    bool musicStarted_ = false;
    bool closing_ = false;
    bool running_ = false;
    quint64 dateRequest_ = 0;
    QString takenDate_;
};

} // namespace kalido
