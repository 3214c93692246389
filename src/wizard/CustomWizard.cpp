/*
 * A wizard dialog built from the "wizard" element of a definition, with a step list at the left
 * (stepBox_), a page stack with hidden tabs (pg_) holding one TWizardTabItem per visited page, and
 * a row of buttons at the bottom. SetDefinition must come before Execute. Execute sizes the
 * window, builds the steps, shows the first page, and then runs modally or becomes the main window
 * itself. Next, Back and step-list moves store the current frame, record the way back in history_,
 * and go through ShowPage. ShowPage creates each page only once and refreshes the step list and
 * the buttons. These moves run through guardedMove, which puts the step list back in step with the
 * page when a move fails.
 */
#include "wizard/CustomWizard.h"

#include "project/CustomProperties.h"
#include "shell/Languages.h"
#include "util/Text.h"
#include "wizard/CommonWizardFrame.h"
#include "wizard/Controls.h"
#include "wizard/ErrorBox.h"
#include "wizard/Skin.h"
#include "wizard/WizardBox.h"
#include "wizard/WizardManager.h"
#include "xml/XmlNode.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kalido {

namespace {

// A single process-wide slot for the main window. QPointer turns it to null when that widget is
// destroyed, so a destroyed window is never returned.
QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Client heights beyond this are taken as this: the page background is a bitmap of that size.
constexpr int MaxClientHeight = 4096;

} // namespace

QWidget *ApplicationMainWindow()
{
    return mainWindow();
}

void SetApplicationMainWindow(QWidget *window)
{
    mainWindow() = window;
}

// Holds one page frame in the page stack. CreatePage fills this margin-free column with the frame.
TWizardTabItem::TWizardTabItem(TCustomWizard *wizard, QWidget *parent) : QWidget(parent), wizard_(wizard)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TCustomWizard::TCustomWizard(QWidget *parent) : QDialog(parent)
{
    // The font is a fixed 11-pixel Tahoma and the window starts at 560 by 400. Execute may later
    // change the height from the definition.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(560, 400);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    pnLeft_ = new QWidget(this);
    pnLeft_->setObjectName(QStringLiteral("pnLeft"));
    pnLeft_->setFixedWidth(149);
    auto *leftLayout = new QVBoxLayout(pnLeft_);
    leftLayout->setContentsMargins(2, 2, 0, 2);
    top->addWidget(pnLeft_);

    pg_ = new QTabWidget(this);
    pg_->setObjectName(QStringLiteral("pg"));
    // The tabs are hidden, so pages change only through setCurrentWidget and never by the user
    // picking a tab.
    pg_->tabBar()->hide();
    pg_->setDocumentMode(true);
    // The filter repaints the cached background each time the page stack is resized; see
    // eventFilter.
    pg_->installEventFilter(this);
    top->addWidget(pg_, 1);
    main->addLayout(top, 1);

    pnBottom_ = new QWidget(this);
    pnBottom_->setObjectName(QStringLiteral("pnBottom"));
    pnBottom_->setFixedHeight(38);
    pnBottom_->setAutoFillBackground(true);
    auto *bottomColumn = new QVBoxLayout(pnBottom_);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(0);
    bevel1_ = new QFrame(pnBottom_);
    bevel1_->setObjectName(QStringLiteral("Bevel1"));
    bevel1_->setFrameShape(QFrame::HLine);
    bevel1_->setFrameShadow(QFrame::Sunken);
    bevel1_->setFixedHeight(3);
    bottomColumn->addWidget(bevel1_);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottomColumn->addLayout(bottom, 1);
    bottom->addStretch(1);
    pnButtons_ = new QWidget(pnBottom_);
    pnButtons_->setObjectName(QStringLiteral("pnButtons"));
    pnButtons_->setMinimumWidth(354);
    pnButtons_->setFixedHeight(35);
    bottom->addWidget(pnButtons_);
    main->addWidget(pnBottom_);

    // The buttons are 75 pixels wide and grow with a longer caption (a translation), so that no
    // caption is cut; the row keeps its place at the right.
    auto *row = new QHBoxLayout(pnButtons_);
    row->setContentsMargins(4, 5, 7, 5);
    row->setSpacing(5);
    auto makeButton = [this, row](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, pnButtons_);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(75);
        b->setFixedHeight(25);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Auto-default is off, so Enter goes only to whichever of Next or Finish UpdateButtons
        // makes the default.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    bnBack_ = makeButton("bnBack", QStringLiteral("<< &Back"));
    bnNext_ = makeButton("bnNext", QStringLiteral("&Next >>"));
    row->addSpacing(23);
    bnFinish_ = makeButton("bnFinish", QStringLiteral("&Start!"));
    bnCancel_ = makeButton("bnCancel", QStringLiteral("&Cancel"));
    bnNext_->setDefault(true);
    QFont bold = bnFinish_->font();
    bold.setBold(true);
    bnFinish_->setFont(bold);

    // Next and Back go through guardedMove so that a failure puts the step list back in step.
    // Finish needs only RunGuarded's handling. Cancel closes without storing the page.
    connect(bnNext_, &QPushButton::clicked, this, [this] { guardedMove(&TCustomWizard::bnNextClick); });
    connect(bnBack_, &QPushButton::clicked, this, [this] { guardedMove(&TCustomWizard::bnBackClick); });
    connect(bnFinish_, &QPushButton::clicked, this, [this] { RunGuarded([this] { bnFinishClick(); }); });
    connect(bnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    stepBox_ = new TxWizardBox(pnLeft_);
    stepBox_->setObjectName(QStringLiteral("StepBox"));
    stepBox_->setFont(font());
    leftLayout->addWidget(stepBox_);
    // Picking a step in the list is a move like Next or Back, and it can fail the same way.
    stepBox_->OnChange = [this] { guardedMove(&TCustomWizard::StepBoxChange); };

    // Builds the background bitmap at the page stack's current size before the first paint.
    paintBackground();
    // The caption comes from the definition and is never translated.
    TranslateIgnore(this, "windowTitle");
    TranslateComponent(this);
}

TCustomWizard::~TCustomWizard()
{
    // Clears the slot only if this wizard registered itself, so another main window stays in
    // place.
    if (mainWindow() == this)
        mainWindow() = nullptr;
}

void TCustomWizard::SetDefinition(TxmlNode *root)
{
    // A null root keeps the element from an earlier call. With no element at all, Execute returns
    // false.
    if (root)
        wizardElement_ = root->FindChild("wizard");
}

bool TCustomWizard::Execute(TCustomProperties *settings)
{
    if (!wizardElement_)
        return false;
    // Only the height comes from the definition; the width stays as the constructor set it. A
    // height above MaxClientHeight, such as 5000, becomes 4096.
    const QString height = wizardElement_->Attribute("height");
    if (!height.isEmpty())
        resize(width(), std::min(ParseHeight(height), MaxClientHeight));
    settings_ = settings;
    // Each "[converter]" in the caption becomes the settings' target extension, or is removed when
    // there are no settings.
    setWindowTitle(ReplaceAll(GetCaption(), QStringLiteral("[converter]"),
                              settings ? settings->TargetExt() : QString()));
    // Errors here (no pages, an unknown first page) leave the window without a page.
    RunGuarded([this] { RefreshSteps(); });
    // From here on, ShowPage loads each page it switches to. The first page, placed by
    // RefreshSteps, is loaded once by the pgChange call below.
    pgConnected_ = true;
    started_ = true;
    UpdateButtons();
    RunGuarded([this] { pgChange(); });

    // When another main window exists, the wizard runs modally over it and reports whether Finish
    // accepted it. Otherwise this wizard registers itself, is shown modeless, and true is returned
    // at once.
    QWidget *main = ApplicationMainWindow();
    if (main && main != this) {
        const bool ok = exec() == QDialog::Accepted;
        // After the modal run ends, later ShowPage calls no longer load pages.
        pgConnected_ = false;
        return ok;
    }
    SetApplicationMainWindow(this);
    show();
    return true;
}

void TCustomWizard::RefreshSteps()
{
    try {
        // Painting of the step list stays off until the scope ends, also when an exception leaves
        // it, so the cleared and refilled list repaints once.
        const TUpdatesGuard frozen(stepBox_);
        stepBox_->Pages().clear();
        FillSteps();
        // When there is no page yet, as on the first call from Execute, the first step's page is
        // created and made current. Loading it is left to the caller.
        if (!CurrentItem()) {
            if (stepBox_->Pages().isEmpty())
                throw Exception(QStringLiteral("Pages not defined"));
            TWizardTabItem *item = CreatePage(stepBox_->Pages().first().Page);
            pg_->setCurrentWidget(item);
        }
        // Selects the step whose page element belongs to the current frame. Steps without a page
        // are skipped. The selection is -1 when no step matches, for example a page the rebuilt
        // list no longer includes.
        int selected = -1;
        if (TCommonWizardFrame *frame = CurrentFrame()) {
            const auto &pages = stepBox_->Pages();
            for (int i = 0; i < pages.size(); ++i) {
                if (pages[i].Page && pages[i].Page == frame->PageElement()) {
                    selected = i;
                    break;
                }
            }
        }
        stepBox_->SetItemIndex(selected);
    } catch (...) {
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

TWizardTabItem *TCustomWizard::CreatePage(TxmlNode *pageElement)
{
    // A null page element fails with the same message as an empty step list.
    if (!pageElement)
        throw Exception(QStringLiteral("Pages not defined"));
    // The page element's "class" attribute chooses the frame class.
    const TFrameClass frameClass = WizardManager().FindPageClass(pageElement->Attribute("class"));
    TCommonWizardFrame *frame = frameClass.Create(this);
    auto *item = new TWizardTabItem(this);
    item->SetFrame(frame);
    frame->SetPageElement(pageElement);
    // Adding the first tab makes it current; whether that counts as a page change is ShowPage's call.
    {
        const QSignalBlocker blocker(pg_);
        pg_->addTab(item, frame->windowTitle());
    }
    // The frame moves into the item only after the tab exists. PagePlaced runs once the frame is
    // shown in its place.
    frame->setParent(item);
    item->layout()->addWidget(frame);
    frame->show();
    frame->PagePlaced();
    return item;
}

void TCustomWizard::ShowPage(TxmlNode *pageElement)
{
    TWizardTabItem *item = nullptr;
    // An existing tab for this page element is reused, so a page revisited through Back keeps its
    // frame.
    for (int i = 0; i < pg_->count() && !item; ++i) {
        auto *candidate = qobject_cast<TWizardTabItem *>(pg_->widget(i));
        if (candidate && candidate->Frame() && candidate->Frame()->PageElement() == pageElement)
            item = candidate;
    }
    // The current page is recorded before CreatePage, because adding the first tab makes it
    // current and would hide the change.
    QWidget *before = pg_->count() ? pg_->currentWidget() : nullptr;
    if (!item)
        item = CreatePage(pageElement);
    // The page is loaded only when the current page really changes and Execute has connected page
    // changes.
    if (item != before) {
        pg_->setCurrentWidget(item);
        if (pgConnected_)
            pgChange();
    }
    // The step list is rebuilt from the settings on every call, so its selection follows the page
    // now shown.
    RefreshSteps();
}

// Runs on each page change after Execute. Without a current frame, the buttons are still updated
// and PageChanged is still called.
void TCustomWizard::pgChange()
{
    TCommonWizardFrame *frame = CurrentFrame();
    if (frame)
        frame->LoadPage();
    UpdateButtons();
    if (frame) {
        for (QLabel *label : frame->findChildren<QLabel *>())
            label->update();
        frame->FocusPage();
    }
    PageChanged();
}

void TCustomWizard::StoreCurrentPage()
{
    // Does nothing until Execute has started the wizard.
    if (started_) {
        if (TCommonWizardFrame *frame = CurrentFrame())
            frame->StorePage();
    }
}

void TCustomWizard::bnNextClick()
{
    // The next page comes from the step list as it was built when this page was entered.
    TxmlNode *next = GetNextPage();
    // On the last step, or when a group header at the end leaves nothing after it, Next does
    // nothing.
    if (!next)
        return;
    // The current page is stored before anything is pushed, so a failed store leaves the history
    // untouched.
    StoreCurrentPage();
    TCommonWizardFrame *frame = CurrentFrame();
    const bool pushed = frame != nullptr;
    if (pushed)
        history_.Push(frame->PageElement());
    try {
        ShowPage(next);
    } catch (...) {
        // The wizard stays on this page, so it is not part of the way back.
        if (pushed && CurrentFrame() == frame)
            history_.Pop();
        throw;
    }
}

void TCustomWizard::bnBackClick()
{
    // An empty history gives null, and Back does nothing. The values on the page being left are
    // not stored.
    TxmlNode *previous = history_.Pop();
    if (!previous)
        return;
    ShowPage(previous);
    RefreshSteps();
}

void TCustomWizard::bnFinishClick()
{
    try {
        StoreCurrentPage();
        // The result is Accepted, so the exec in Execute returns Accepted and Execute returns
        // true.
        setResult(QDialog::Accepted);
        done(QDialog::Accepted);
    } catch (...) {
        // A failed store leaves the result at 0 (Rejected) and the dialog open.
        setResult(0);
        throw;
    }
}

void TCustomWizard::StepBoxChange()
{
    // The history is copied so that a failed store or page change restores the way back as it was.
    const TPageHistory saved = history_;
    try {
        StoreCurrentPage();
        history_.Clear();
        const auto &pages = stepBox_->Pages();
        const int selected = stepBox_->ItemIndex();
        // The way back becomes every non-header step above the selected one. For example,
        // selecting index 3 of [header, A, B, C] gives A then B.
        for (int i = 0; i < selected && i < pages.size(); ++i) {
            if (!stepBox_->IsGroupHeader(i) && pages[i].Page)
                history_.Push(pages[i].Page);
        }
        // A selection outside the list changes no page, but the page has already been stored and
        // the history rebuilt.
        if (selected < 0 || selected >= pages.size())
            return;
        ShowPage(pages[selected].Page);
    } catch (...) {
        history_ = saved;
        throw;
    }
}

void TCustomWizard::guardedMove(void (TCustomWizard::*move)())
{
    // When RunGuarded reports that the move failed, the wizard has stayed on its page.
    if (!RunGuarded([this, move] { (this->*move)(); })) {
        // Put the step list back on the page the wizard stayed on.
        RunGuarded([this] {
            if (CurrentItem())
                RefreshSteps();
        });
    }
}

// Example with 5 steps: when index 2 is selected, the next page is at index 3, or at 4 if 3 is a
// group header. When index 3 is selected and 4 is a header, next becomes 5, which equals n, so
// null is returned. With no selection (-1), the next page is at 0, or at 1 after a header.
TxmlNode *TCustomWizard::GetNextPage()
{
    const auto &pages = stepBox_->Pages();
    const int s = stepBox_->ItemIndex();
    const int n = static_cast<int>(pages.size());
    if (s >= n - 1)
        return nullptr;
    int next = s + 1;
    if (stepBox_->IsGroupHeader(next))
        ++next;
    return next < n ? pages[next].Page : nullptr;
}

// Example: with 4 steps and index 2 selected, Next is enabled and is the default. At index 3,
// Finish becomes the default. An empty list with no selection (n 0, s -1) counts as last. Finish
// is enabled by the settings' CanStart, not by the position.
void TCustomWizard::UpdateButtons()
{
    const int n = static_cast<int>(stepBox_->Pages().size());
    const int s = stepBox_->ItemIndex();
    const bool notLast = n != s + 1;
    SetButtonState(wbNext, notLast);
    bnNext_->setDefault(notLast);
    bnFinish_->setDefault(!notLast);
    SetButtonState(wbBack, history_.HasItems());
    SetButtonState(wbFinish, settings_ && settings_->CanStart());
}

void TCustomWizard::FillSteps()
{
    // Without settings there are no steps. Each collected step adds its caption and page element,
    // with Translate given to CollectSteps as the translator.
    if (!settings_)
        return;
    for (const TWizardStep &step :
         CollectSteps(wizardElement_, *settings_, [](const QString &s) { return Translate(s); }))
        stepBox_->Pages().append({step.Caption, step.Page});
}

QString TCustomWizard::GetCaption()
{
    return wizardElement_ ? wizardElement_->Attribute("caption") : QString();
}

TWizardTabItem *TCustomWizard::CurrentItem() const
{
    return qobject_cast<TWizardTabItem *>(pg_->currentWidget());
}

TCommonWizardFrame *TCustomWizard::CurrentFrame() const
{
    TWizardTabItem *item = CurrentItem();
    return item ? item->Frame() : nullptr;
}

void TCustomWizard::SetButtonState(TWizardButton button, bool enabled)
{
    // Any button value other than Back, Next or Finish falls to Cancel.
    QPushButton *b = button == wbBack     ? bnBack_
                     : button == wbNext   ? bnNext_
                     : button == wbFinish ? bnFinish_
                                          : bnCancel_;
    b->setEnabled(enabled);
    QPalette p = b->palette();
    // The same skin colour goes into all three palette groups, so a disabled button shows the
    // skin's disabled colour and not the style's.
    const QColor color = SkinButtonTextColor(enabled ? TSkinState::Normal : TSkinState::Disabled);
    p.setColor(QPalette::Active, QPalette::ButtonText, color);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, color);
    b->setPalette(p);
}

void TCustomWizard::PaintPageBackground(QPainter &painter, const QRect &rect, const QPoint &origin)
{
    // The bitmap is brought up to date first. Rect is in logical pixels of the page stack, and the
    // ratio picks the same area of the denser bitmap. For example, at ratio 2 a 10 by 10 rect
    // reads 20 by 20 image pixels.
    paintBackground();
    // The source rectangle is in the image's own pixels.
    const qreal ratio = background_.devicePixelRatio();
    painter.drawImage(origin, background_,
                      QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
}

void TCustomWizard::paintBackground()
{
    // At the screen's device-pixel ratio, so the gradient is not scaled up on a high-density screen.
    const QSize size = pg_->size().expandedTo(QSize(1, 1)).boundedTo(QSize(8192, 8192));
    const qreal ratio = std::clamp(devicePixelRatioF(), 1.0, 4.0);
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // The bitmap is repainted only when its size or ratio has changed, so the call from every
    // PaintPageBackground usually returns here.
    if (background_.size() == pixels && background_.devicePixelRatio() == ratio)
        return;
    background_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    background_.setDevicePixelRatio(ratio);
    QPainter painter(&background_);
    PaintSkinBackground(painter, QRect(QPoint(0, 0), size));
}

bool TCustomWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pg_ && event->type() == QEvent::Resize)
        paintBackground();
    return QDialog::eventFilter(watched, event);
}

} // namespace kalido
