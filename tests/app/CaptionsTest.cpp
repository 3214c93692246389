/*
 * Checks, for English, German and French, that no visible button or label on the four wizard pages
 * is too small for its translated text. clipped() walks every child widget of the fixture's window
 * and compares each size hint with the widget's actual size. The window is opened once per
 * language, and each page is reached with next(). The window is deleted before the next language
 * so that open() builds a new one with the new translations.
 */
#include "AppFixture.h"

#include <QAbstractButton>

using namespace kalido;
using namespace kalido::test;

namespace {

class CaptionsTest : public AppFixture
{
protected:
    // Every visible button and label of the window whose text needs more room than it has.
    QStringList clipped() const
    {
        QStringList found;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            // Only widgets that would show together with the window count, so the children of
            // pages not on screen are left out.
            if (!w->isVisibleTo(window))
                continue;
            auto *button = qobject_cast<QAbstractButton *>(w);
            auto *label = qobject_cast<QLabel *>(w);
            // A button counts as clipped only when its size hint is wider than the button; its
            // height is not compared.
            if (button && !button->text().isEmpty() && button->sizeHint().width() > button->width())
                found << QStringLiteral("%1 \"%2\" needs %3, has %4")
                             .arg(w->objectName(), button->text())
                             .arg(button->sizeHint().width())
                             .arg(button->width());
            // Labels that do not wrap must fit both ways: a caption that needs 120x17 in a 100x17
            // label is reported as "needs 120x17, has 100x17".
            if (label && !label->text().isEmpty() && !label->wordWrap()) {
                const QSize need = label->sizeHint();
                if (need.width() > label->width() || need.height() > label->height())
                    found << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                                 .arg(w->objectName(), label->text())
                                 .arg(need.width())
                                 .arg(need.height())
                                 .arg(label->width())
                                 .arg(label->height());
            }
            // Wrapping labels may take more lines, but heightForWidth at the label's present width
            // must not exceed the height the label has.
            if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                found << QStringLiteral("%1 \"%2\" wraps to %3 lines of room %4")
                             .arg(w->objectName(), label->text())
                             .arg(label->heightForWidth(label->width()))
                             .arg(label->height());
        }
        return found;
    }
};

} // namespace

TEST_F(CaptionsTest, EveryCaptionFitsInEveryLanguage)
{
    // A drive is listed so that the music page is laid out with a disc present.
    drives = {{"/dev/sr0", "Audio CD (sr0)"}};
    for (const char *language : {"en", "de", "fr"}) {
        UseLanguage(QString::fromLatin1(language));
        open();
        for (const char *page : {"SelectProject", "SelectPhoto", "SelectMusic", "Options"}) {
            SCOPED_TRACE(std::string(language) + " " + page);
            ASSERT_EQ(this->page(), page);
            // The photo page's note is filled with a long folder path, so its label is checked
            // while it holds text.
            if (auto *photos = frame<TKDSelectPhotoWizardFrame>())
                photos->ShowNote(
                    Translate("No photos were found in %1.").arg("/home/someone/Pictures/Holidays 2026"));
            EXPECT_EQ(clipped(), QStringList());
            if (QString(page) != "Options")
                next();
        }
        // Deleting the window lets open() build a new one in the next language.
        delete window.data();
    }
    // English is restored so that later tests start from the default language.
    UseLanguage("en");
}
