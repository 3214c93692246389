#include "player/PreviewForm.h"

#include "files/FileList.h"
#include "platform/image/PhotoDate.h"
#include "platform/inhibit/IdleInhibitor.h"
#include "player/ImageView.h"
#include "player/Transitions.h"
#include "project/KDProperties.h"
#include "shell/Languages.h"
#include "util/Paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace kalido {

namespace {

TPreviewMusicFactory &musicFactory()
{
    static TPreviewMusicFactory factory;
    return factory;
}

constexpr int TransitionMs = 500;
constexpr int CursorHideMs = 3000;
// Entries handed to the view in one load; unreadable ones beyond are tried in the next.
constexpr int LoadBatch = 64;

// Two bars in a corner while the show is paused.
class PauseBadge : public QWidget
{
public:
    explicit PauseBadge(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(255, 255, 255, 50));
        p.setBrush(QColor(32, 32, 32, 170));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRect(QRectF(11, 9, 5, 18));
        p.drawRect(QRectF(20, 9, 5, 18));
    }
};

QLabel *overlayLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Dark grey with a faint rim, so that it reads on the black around a photo too.
    label->setStyleSheet(QStringLiteral("QLabel { color: #f0f0f0; background: rgba(32, 32, 32, 170); "
                                        "border: 1px solid rgba(255, 255, 255, 50); border-radius: 6px; "
                                        "padding: 6px 12px; }"));
    label->hide();
    return label;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

TPreviewForm::TPreviewForm(std::unique_ptr<TPhotoView> view, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    if (view)
        view_ = view.release();
    FormCreate();
}

TPreviewForm::~TPreviewForm()
{
    // The music goes before the view and the timers it may still be talking to.
    music_.reset();
}

void TPreviewForm::SetMusicFactory(TPreviewMusicFactory factory)
{
    musicFactory() = std::move(factory);
}

void TPreviewForm::FormCreate()
{
    // Task bars and window switchers name the show after the program.
    setWindowTitle(QStringLiteral("Kalido"));
    setObjectName(QStringLiteral("PreviewForm"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    if (!view_)
        view_ = new TImageView;
    view_->setParent(this);
    view_->setGeometry(rect());
    view_->SetCursor(0);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &TPhotoView::MouseMoved, this, &TPreviewForm::ViewMouseMove);
    connect(view_, &TPhotoView::LoadFinished, this, &TPreviewForm::PhotoLoaded);

    // The window's own "Close" carries the Escape shortcut; the right-click menu shows the same
    // command. Only one action per window may own a shortcut, or Qt treats it as ambiguous.
    miClose_ = new QAction(Translate(QStringLiteral("Close")), this);
    miClose_->setShortcut(QKeySequence(Qt::Key_Escape));
    miClose_->setShortcutContext(Qt::WindowShortcut);
    connect(miClose_, &QAction::triggered, this, &TPreviewForm::miViewCloseClick);
    addAction(miClose_);

    popup_ = new QMenu(this);
    miPause_ = addCommand("Pause", {Qt::Key_Space}, &TPreviewForm::TogglePause);
    miPause_->setCheckable(true);
    addCommand("Next photo", {Qt::Key_Right, Qt::Key_PageDown}, &TPreviewForm::NextPhoto);
    addCommand("Previous photo", {Qt::Key_Left, Qt::Key_PageUp}, &TPreviewForm::PreviousPhoto);
    addCommand("First photo", {Qt::Key_Home}, &TPreviewForm::FirstPhoto);
    popup_->addSeparator();
    miInfo_ = addCommand("Photo info", {Qt::Key_I}, &TPreviewForm::ToggleInfo);
    miInfo_->setCheckable(true);
    miKeys_ = addCommand("Keys", {Qt::Key_F1}, &TPreviewForm::ToggleKeys);
    miKeys_->setCheckable(true);
    popup_->addSeparator();
    miViewClose_ = popup_->addAction(Translate(QStringLiteral("Close")));
    miViewClose_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(miViewClose_, &QAction::triggered, this, &TPreviewForm::miViewCloseClick);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popup_->popup(view_->mapToGlobal(pos)); });

    tmrImage_ = new QTimer(this);
    // A repeating precise timer keeps its own schedule, so the rhythm does not drift by the
    // time each step takes.
    tmrImage_->setTimerType(Qt::PreciseTimer);
    connect(tmrImage_, &QTimer::timeout, this, &TPreviewForm::tmrImageTimer);
    tmrCursor_ = new QTimer(this);
    tmrCursor_->setInterval(CursorHideMs);
    connect(tmrCursor_, &QTimer::timeout, this, &TPreviewForm::tmrCursorTimer);
    tmrCursor_->start();

    buildOverlays();

    chooseEffect_ = [] { return int(QRandomGenerator::global()->bounded(1, TransitionCount + 1)); };

    if (musicFactory())
        music_ = musicFactory()(*this);

    shown_ = false;
}

QAction *TPreviewForm::addCommand(const char *text, QList<QKeySequence> keys, void (TPreviewForm::*slot)())
{
    auto *action = new QAction(Translate(QString::fromUtf8(text)), this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);         // the window owns the shortcut
    popup_->addAction(action); // the menu shows it
    return action;
}

void TPreviewForm::buildOverlays()
{
    pauseMark_ = new PauseBadge(this);
    pauseMark_->hide();
    infoLine_ = overlayLabel(this);
    keysPanel_ = overlayLabel(this);
    keysPanel_->setTextFormat(Qt::RichText);
}

void TPreviewForm::placeOverlays()
{
    const int margin = 16;
    pauseMark_->move(width() - pauseMark_->width() - margin, margin);
    infoLine_->adjustSize();
    infoLine_->move(margin, height() - infoLine_->height() - margin);
    keysPanel_->adjustSize();
    keysPanel_->move((width() - keysPanel_->width()) / 2, (height() - keysPanel_->height()) / 2);
    for (QWidget *w : std::initializer_list<QWidget *>{pauseMark_, infoLine_, keysPanel_})
        w->raise();
}

QScreen *TPreviewForm::ScreenOf(const QWidget *window)
{
    const QPoint centre = window->frameGeometry().center();
    // Screens of separate X screens share coordinates: the window's own screen comes first.
    QScreen *own = window->screen();
    if (own && own->geometry().contains(centre))
        return own;
    if (QScreen *here = QGuiApplication::screenAt(centre))
        return here;
    return own ? own : QGuiApplication::primaryScreen();
}

int TPreviewForm::DisplayTimeMs(int timeout)
{
    return int(std::clamp<qint64>(qint64(timeout) * 1000, 1000, INT_MAX));
}

void TPreviewForm::Run(TKDProperties *settings)
{
    properties_ = settings;
    closing_ = false;
    running_ = true;

    TFileList &photos = settings->PhotoFiles();
    if (photos.Count() == 0) {
        // An empty folder name would scan the working folder; treat it as a folder without photos.
        if (settings->PhotoSource().trimmed().isEmpty()) {
            running_ = false;
            return;
        }
        photoScan_ = std::make_unique<TFolderScan>(
            settings->PhotoSource(), settings->PhotoExtensions(),
            settings->PhotoSubFolders() ? fsoRecurse : TFileScanOptions(), photoLister_);
        connect(photoScan_.get(), &TFolderScan::Found, this, &TPreviewForm::photosFound);
        connect(photoScan_.get(), &TFolderScan::Done, this, &TPreviewForm::photoScanDone);
        scanning_ = true;
    }
    entries_.assign(size_t(photos.Count()), Entry::Unknown);

    TFileList &tracks = settings->MusicFiles();
    if (tracks.Count() == 0 && !settings->MusicSource().isEmpty()) {
        musicScan_ =
            std::make_unique<TFolderScan>(settings->MusicSource(), settings->MusicExtensions(),
                                          settings->MusicSubFolders() ? fsoRecurse : TFileScanOptions());
        // The music list gets its tracks in one piece, when the scan is over.
        auto found = std::make_shared<QStringList>();
        connect(musicScan_.get(), &TFolderScan::Found, this, [found](const QStringList &f) { *found += f; });
        connect(musicScan_.get(), &TFolderScan::Done, this, [this, found] { musicScanDone(*found); });
        musicPending_ = true;
        musicScan_->Start();
    }

    photoIndex_ = 0;
    current_ = -1;
    tmrImage_->setInterval(DisplayTimeMs(settings->Timeout()));

    QScreen *screen = targetScreen_ ? targetScreen_.data() : QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    view_->setGeometry(rect());

    // The first photo is found and read before the window opens, so that a list or a folder
    // without a single readable picture opens no window at all. Meanwhile Escape gives up, and
    // the rest of the program takes no input.
    advanceWanted_ = true;
    if (photoScan_)
        photoScan_->Start();
    else
        advance(false);
    if (!shown_ && !closing_) {
        QEventLoop wait;
        waitForFirst_ = &wait;
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        wait.exec();
        QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
        waitForFirst_ = nullptr;
    }
    if (closing_ || !shown_) {
        FinishShow();
        return;
    }

    startMusic();
    inhibitor_ = std::make_unique<TIdleInhibitor>(QStringLiteral("Slideshow"));
    setWindowState(windowState() | Qt::WindowFullScreen);
    placeOverlays();
    view_->setFocus();
    // The keys must work from the first photo on, also without a window manager to give the
    // new window the focus.
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
    });
    exec();
    FinishShow();
}

bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only installed while Run waits for the first photo, before this window is up.
    if (!waitForFirst_ || !isUserInput(event->type()))
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        CloseWindow();
    return true;
}

QList<int> TPreviewForm::candidatesFrom(int start) const
{
    const TFileList &photos = properties_->PhotoFiles();
    QList<int> found;
    for (int i = std::max(start, 0); i < photos.Count() && found.size() < LoadBatch; ++i) {
        if (entries_[size_t(i)] == Entry::NotPhoto)
            continue;
        const QString path = photos.FullName(i);
        if (path.isEmpty() || IsPathDelim(path.back()))
            continue; // a folder entry
        found << i;
    }
    return found;
}

int TPreviewForm::knownPhotoBefore(int index, bool first) const
{
    if (first) {
        for (int i = 0; i < index; ++i)
            if (entries_[size_t(i)] == Entry::Photo)
                return i;
        return -1;
    }
    for (int i = index - 1; i >= 0; --i)
        if (entries_[size_t(i)] == Entry::Photo)
            return i;
    return -1;
}

void TPreviewForm::load(Request kind, const QList<int> &candidates)
{
    const TFileList &photos = properties_->PhotoFiles();
    QStringList paths;
    paths.reserve(candidates.size());
    for (int i : candidates)
        paths << photos.FullName(i);
    request_ = kind;
    candidates_ = candidates;
    prepared_ = -1; // the view drops a picture it held
    view_->LoadFirstPicture(paths);
}

void TPreviewForm::ShowNextPhoto()
{
    advance(false);
}

void TPreviewForm::advance(bool onTime)
{
    if (closing_)
        return;
    if (prepared_ >= 0) {
        showPrepared(onTime);
        return;
    }
    // Not ready: the display time of the next photo starts with its transition.
    tmrImage_->stop();
    advanceWanted_ = true;
    if (request_ != Request::None)
        return; // shown as soon as it arrives
    const QList<int> next = candidatesFrom(photoIndex_);
    if (!next.isEmpty())
        load(Request::Ahead, next);
    else if (!scanning_)
        CloseWindow(); // no photo left
    // else: the scan goes on and will bring more
}

void TPreviewForm::showPrepared(bool onTime)
{
    const int index = prepared_;
    prepared_ = -1;
    advanceWanted_ = false;
    view_->CaptureStartFrame();
    current_ = index;
    photoIndex_ = index + 1;
    shown_ = true;
    view_->RunTransition(chooseEffect_(), TransitionMs);
    // On time, the running timer already counts the next display time from this tick.
    if (paused_)
        tmrImage_->stop();
    else if (!(onTime && tmrImage_->isActive()))
        tmrImage_->start();
    updateInfo();
    if (waitForFirst_)
        waitForFirst_->quit();
    prepareNext();
}

void TPreviewForm::prepareNext()
{
    if (!prepareAhead_ || closing_ || request_ != Request::None || prepared_ >= 0)
        return;
    const QList<int> next = candidatesFrom(photoIndex_);
    if (!next.isEmpty())
        load(Request::Ahead, next);
}

void TPreviewForm::PhotoLoaded(int candidate)
{
    if (request_ == Request::None)
        return;
    const Request kind = request_;
    request_ = Request::None;
    const QList<int> tried = std::exchange(candidates_, {});
    const int misses = candidate < 0 ? int(tried.size()) : candidate;
    for (int i = 0; i < misses; ++i)
        entries_[size_t(tried[i])] = Entry::NotPhoto;
    if (closing_)
        return;

    if (candidate >= 0 && candidate < tried.size()) {
        const int index = tried[candidate];
        entries_[size_t(index)] = Entry::Photo;
        if (index == current_) {
            // Never the same photo twice in a row: look further on.
            prepareNext();
            return;
        }
        prepared_ = index;
        if (kind == Request::Jump || advanceWanted_)
            showPrepared(false);
        return;
    }

    if (kind == Request::Jump) {
        // The photo asked for is gone; the show goes on from where it was.
        if (advanceWanted_)
            advance(false);
        else
            prepareNext();
        return;
    }
    // Nothing readable among these: try the entries after them.
    const QList<int> next = candidatesFrom(tried.isEmpty() ? photoIndex_ : tried.constLast() + 1);
    if (!next.isEmpty()) {
        load(Request::Ahead, next);
        return;
    }
    if (advanceWanted_ && !scanning_)
        CloseWindow(); // that was the last photo
}

void TPreviewForm::photosFound(const QStringList &files)
{
    if (closing_)
        return;
    TFileList &photos = properties_->PhotoFiles();
    for (const QString &file : files)
        photos.Add(file);
    entries_.resize(size_t(photos.Count()), Entry::Unknown);
    if (request_ == Request::None && prepared_ < 0 && (prepareAhead_ || advanceWanted_)) {
        const QList<int> next = candidatesFrom(photoIndex_);
        if (!next.isEmpty())
            load(Request::Ahead, next);
    }
    updateInfo();
}

void TPreviewForm::photoScanDone()
{
    scanning_ = false;
    if (closing_)
        return;
    // Waiting for a photo that will never come: the show is over.
    if (advanceWanted_ && request_ == Request::None && prepared_ < 0 && candidatesFrom(photoIndex_).isEmpty())
        CloseWindow();
    updateInfo();
}

void TPreviewForm::musicScanDone(const QStringList &files)
{
    musicPending_ = false;
    if (closing_)
        return;
    TFileList &tracks = properties_->MusicFiles();
    for (const QString &file : files)
        tracks.Add(file);
    if (shown_)
        startMusic();
}

void TPreviewForm::startMusic()
{
    if (musicStarted_ || musicPending_ || closing_)
        return;
    musicStarted_ = true;
    if (music_)
        music_->Start(properties_->MusicFiles());
}

void TPreviewForm::tmrImageTimer()
{
    advance(true);
}

void TPreviewForm::TogglePause()
{
    if (!shown_ || closing_)
        return;
    paused_ = !paused_;
    miPause_->setChecked(paused_);
    pauseMark_->setVisible(paused_);
    if (paused_) {
        tmrImage_->stop();
        advanceWanted_ = false; // a photo late from the disk waits for the resume too
    } else {
        tmrImage_->start(); // the display time starts again
    }
}

void TPreviewForm::NextPhoto()
{
    if (!shown_ || closing_)
        return;
    advance(false);
}

void TPreviewForm::PreviousPhoto()
{
    if (!shown_ || closing_)
        return;
    QList<int> before;
    for (int i = current_ - 1; i >= 0 && before.size() < LoadBatch; --i)
        if (entries_[size_t(i)] == Entry::Photo)
            before << i;
    if (!before.isEmpty())
        load(Request::Jump, before);
}

void TPreviewForm::FirstPhoto()
{
    if (!shown_ || closing_)
        return;
    QList<int> first;
    for (int i = 0; i < current_ && first.size() < LoadBatch; ++i)
        if (entries_[size_t(i)] == Entry::Photo)
            first << i;
    if (!first.isEmpty())
        load(Request::Jump, first);
}

void TPreviewForm::ToggleInfo()
{
    infoLine_->setVisible(!infoLine_->isVisible());
    miInfo_->setChecked(infoLine_->isVisible());
    updateInfo();
}

void TPreviewForm::ToggleKeys()
{
    keysPanel_->setVisible(!keysPanel_->isVisible());
    miKeys_->setChecked(keysPanel_->isVisible());
    updateKeysPanel();
}

void TPreviewForm::updateInfo()
{
    if (!infoLine_->isVisible() || current_ < 0 || !properties_)
        return;
    const TFileList &photos = properties_->PhotoFiles();
    const QString path = photos.FullName(current_);
    QStringList parts{QFileInfo(path).fileName()};
    if (infoLine_->property("path").toString() != path) {
        // The date is read on a worker: a slow disk must not hold up the show.
        infoLine_->setProperty("path", path);
        takenDate_.clear();
        const quint64 ticket = ++dateRequest_;
        QPointer<TPreviewForm> self(this);
        QThreadPool::globalInstance()->start([self, path, ticket] {
            const QDateTime when = PhotoTakenDate(path);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, ticket, when] {
                    if (!self || self->dateRequest_ != ticket)
                        return;
                    self->takenDate_ =
                        when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
                    self->updateInfo();
                },
                Qt::QueuedConnection);
        });
    }
    if (!takenDate_.isEmpty())
        parts << takenDate_;
    parts << QStringLiteral("%1 / %2%3").arg(current_ + 1).arg(photos.Count()).arg(scanning_ ? u"…" : u"");
    infoLine_->setText(parts.join(QStringLiteral("   ·   ")));
    placeOverlays();
}

void TPreviewForm::updateKeysPanel()
{
    if (!keysPanel_->isVisible())
        return;
    QString rows;
    for (QAction *action : popup_->actions()) {
        if (action->isSeparator())
            continue;
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
        rows += QStringLiteral("<tr><td style='padding-right:24px'><b>%1</b></td><td>%2</td></tr>")
                    .arg(keys.join(QStringLiteral(" / ")), action->text().remove(u'&').toHtmlEscaped());
    }
    keysPanel_->setText(QStringLiteral("<table>%1</table>").arg(rows));
    placeOverlays();
}

void TPreviewForm::tmrCursorTimer()
{
    view_->SetCursor(-1);
    tmrCursor_->stop();
}

void TPreviewForm::ViewMouseMove()
{
    if (view_->Cursor() != 0)
        view_->SetCursor(0);
    tmrCursor_->stop();
    tmrCursor_->start();
}

void TPreviewForm::miViewCloseClick()
{
    CloseWindow();
}

void TPreviewForm::CloseWindow()
{
    closing_ = true;
    tmrImage_->stop();
    if (photoScan_)
        photoScan_->Cancel(); // at once: the scan need not end first
    if (waitForFirst_)
        waitForFirst_->quit();
    if (isVisible())
        reject();
}

void TPreviewForm::FinishShow()
{
    closing_ = true;
    running_ = false;
    scanning_ = false;
    request_ = Request::None;
    prepared_ = -1;
    tmrImage_->stop();
    if (photoScan_)
        photoScan_->Cancel();
    if (musicScan_)
        musicScan_->Cancel();
    if (music_)
        music_->WindowClosed(shown_);
    inhibitor_.reset();
}

void TPreviewForm::closeEvent(QCloseEvent *event)
{
    CloseWindow();
    QDialog::closeEvent(event);
}

void TPreviewForm::keyPressEvent(QKeyEvent *event)
{
    // Escape normally reaches miClose's shortcut; should the dialog see it anyway, it closes
    // the show the same way instead of QDialog's plain reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        miViewCloseClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPreviewForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
    if (pauseMark_)
        placeOverlays();
}

} // namespace kalido
