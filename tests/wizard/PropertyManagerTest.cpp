/*
 * Tests the table of default widget properties and the bindings that copy values between a
 * settings object's Qt properties and named child widgets of a page. TPropertyManager maps a
 * control class and a binding kind to the widget property that holds the control's value.
 * TPropertyBindings takes "Property=control[,control...]" strings and finds each control by object
 * name, ignoring case, among the page's children. LoadBindings copies settings into widgets and
 * StoreBindings copies widgets back into settings. Each test adds controls, calls SetBindings,
 * then loads or stores and checks the conversion for one kind of property or one error.
 */
#include "wizard/PropertyManager.h"

#include "project/PropertyAccess.h"
#include "wizard/Controls.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace kalido {

// Settings with one property of each kind a binding treats differently.
class BindingSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool SubFolders MEMBER subFolders)
    Q_PROPERTY(QString Source MEMBER source)
    Q_PROPERTY(int Timeout MEMBER timeout)
    Q_PROPERTY(TMode Mode MEMBER mode)
    Q_PROPERTY(TParts Parts READ Parts WRITE SetParts)
    Q_PROPERTY(QChar Separator MEMBER separator)

public:
    // A bound control list follows the enum order, so "Mode=rbFolder,rbCD,rbList" ties mFolder to
    // the first button and the default mCD checks the second.
    enum TMode { mFolder, mCD, mList };
    Q_ENUM(TMode)
    enum TPart { pA = 1, pB = 2, pC = 4, pD = 8 };
    // Flag bits pA..pD map in order to the listed check boxes; the default pB|pD (2|8) ticks the
    // second and fourth box.
    Q_DECLARE_FLAGS(TParts, TPart)
    Q_FLAG(TParts)

    TParts Parts() const { return parts; }
    // Parts uses a READ/WRITE accessor pair instead of MEMBER, so the set test also covers
    // properties reached through accessors.
    void SetParts(TParts value) { parts = value; }

    // Starting values that the tests expect after LoadBindings; gtest builds a new fixture for
    // each test, so changes made by one test never reach another.
    bool subFolders = true;
    QString source = QStringLiteral("/home/ann/Pictures");
    int timeout = 3;
    TMode mode = mCD;
    TParts parts = TParts(pB) | pD;
    QChar separator = u';';
};
Q_DECLARE_OPERATORS_FOR_FLAGS(BindingSettings::TParts)

} // namespace kalido

using namespace kalido;

namespace {

// Class names are looked up without case and with their namespace. A kind-0 entry answers any
// requested kind, and a class with no entry gives an empty name.
TEST(PropertyManagerTable, LooksUpByClassAndKind)
{
    TPropertyManager table;
    EXPECT_EQ(table.GetDefaultProperty("QLineEdit", bkAny), "text");
    EXPECT_EQ(table.GetDefaultProperty("qcheckbox", bkState), "checked") << "class names in any case";
    EXPECT_EQ(table.GetDefaultProperty("kalido::TxRadioGroup", bkAny), "itemIndex");
    EXPECT_EQ(table.GetDefaultProperty("QComboBox", bkAny), "currentText");
    EXPECT_EQ(table.GetDefaultProperty("QComboBox", bkState), "currentText")
        << "kind 0 entries answer every kind";
    EXPECT_EQ(table.GetDefaultProperty("QTextEdit", bkAny), "") << "no entry";

    table.RegisterDefaultProperty("TFancy", "value", bkChar);
    table.RegisterDefaultProperty("TFancy", "state", bkState);
    // The class already has "value"; a property name that differs only in case counts as a
    // duplicate and is not added for bkState.
    table.RegisterDefaultProperty("TFancy", "VALUE", bkState); // duplicate text, ignored
    EXPECT_EQ(table.GetDefaultProperty("TFancy", bkState), "state");
    EXPECT_EQ(table.GetDefaultProperty("TFancy", bkChar), "value");
    // TFancy has no bkAny entry, so the lookup falls back to the first entry registered for the
    // class, "value".
    EXPECT_EQ(table.GetDefaultProperty("TFancy", bkAny), "value")
        << "no match of the kind: first of the class";
}

// page is declared before bindings so it exists when bindings takes its address, and it is
// destroyed after bindings.
struct BindingFixture : ::testing::Test
{
    QWidget page;
    BindingSettings settings;
    TPropertyBindings bindings{&page};

    // Widgets are parented to page so page deletes them; the object name is what a binding string
    // refers to.
    template <class W> W *add(const char *name)
    {
        auto *w = new W(&page);
        w->setObjectName(QLatin1String(name));
        return w;
    }
};

TEST_F(BindingFixture, CheckBoxAndEdit)
{
    auto *cb = add<QCheckBox>("cbSubFolders");
    auto *ed = add<TxButtonEdit>("edFolder");
    // "CBSUBFOLDERS" still finds cbSubFolders because control names are matched without case.
    bindings.SetBindings({"SubFolders=CBSUBFOLDERS", "Source=edFolder"});

    bindings.LoadBindings(settings);
    EXPECT_TRUE(cb->isChecked());
    EXPECT_EQ(ed->text(), "/home/ann/Pictures");

    cb->setChecked(false);
    ed->setText("  not checked at all ");
    bindings.StoreBindings(settings);
    EXPECT_FALSE(settings.subFolders);
    // Text is stored as typed, and the blanks at both ends are kept.
    EXPECT_EQ(settings.source, "  not checked at all ");
}

TEST_F(BindingFixture, EnumerationOverRadioButtons)
{
    QRadioButton *rb[3] = {add<QRadioButton>("rbFolder"), add<QRadioButton>("rbCD"),
                           add<QRadioButton>("rbList")};
    for (auto *b : rb)
        b->setAutoExclusive(false); // the binding alone decides which is on
    bindings.SetBindings({"Mode=rbFolder,rbCD,rbList"});

    bindings.LoadBindings(settings);
    EXPECT_FALSE(rb[0]->isChecked());
    EXPECT_TRUE(rb[1]->isChecked());
    EXPECT_FALSE(rb[2]->isChecked());

    // With no button on, StoreBindings has no index to write, so Mode keeps mCD.
    rb[1]->setChecked(false);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.mode, BindingSettings::mCD) << "none on: the value stays";

    // Two buttons are on; the store takes the earliest in the list, rbFolder at index 0, which
    // gives mFolder.
    rb[2]->setChecked(true);
    rb[0]->setChecked(true);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.mode, BindingSettings::mFolder) << "the first control that is on";
}

// A single TxRadioGroup binds the whole enum through its item index, which equals the enum value;
// index -1 writes nothing.
TEST_F(BindingFixture, EnumerationOverOneRadioGroup)
{
    auto *rg = add<TxRadioGroup>("rgMode");
    rg->SetItems({"Folder", "CD", "List"});
    bindings.SetBindings({"Mode=rgMode"});
    bindings.LoadBindings(settings);
    EXPECT_EQ(rg->ItemIndex(), 1);

    rg->SetItemIndex(2);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.mode, BindingSettings::mList);

    rg->SetItemIndex(-1);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.mode, BindingSettings::mList) << "nothing checked keeps the value";
}

// Bit i of Parts maps to box i. The load of pB|pD (0b1010) ticks b and d; after ticking a and
// clearing d the boxes give 0b0011, which is pA|pB.
TEST_F(BindingFixture, SetOverFourCheckBoxes)
{
    QCheckBox *cb[4] = {add<QCheckBox>("a"), add<QCheckBox>("b"), add<QCheckBox>("c"), add<QCheckBox>("d")};
    bindings.SetBindings({"Parts=a,b,c,d"});
    bindings.LoadBindings(settings);
    EXPECT_EQ(QList<bool>({cb[0]->isChecked(), cb[1]->isChecked(), cb[2]->isChecked(), cb[3]->isChecked()}),
              QList<bool>({false, true, false, true}));

    cb[0]->setChecked(true);
    cb[3]->setChecked(false);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.parts, BindingSettings::TParts(BindingSettings::pA | BindingSettings::pB));
}

TEST_F(BindingFixture, CharacterAndNumber)
{
    // edTimeout is created here but only bound further down, by a second TPropertyBindings.
    auto *sep = add<QLineEdit>("edSep");
    auto *spin = add<QSpinBox>("seTimeout");
    auto *edTimeout = add<QLineEdit>("edTimeout");
    bindings.SetBindings({"Separator=edSep", "Timeout=seTimeout"});
    bindings.LoadBindings(settings);
    EXPECT_EQ(sep->text(), ";");
    EXPECT_EQ(spin->value(), 3);

    // An empty text stores a null QChar into the character property.
    sep->setText("");
    spin->setValue(7);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.separator, QChar());
    EXPECT_EQ(settings.timeout, 7);

    // A text that is not a number does not reach a number property.
    TPropertyBindings other(&page);
    // A separate binding set is used so that this store does not also write the spin box value.
    other.SetBindings({"Timeout=edTimeout"});
    edTimeout->setText("seven");
    // The conversion fails before anything is written, so timeout still holds the 7 stored above.
    EXPECT_THROW(other.StoreBindings(settings), EPropertyError);
    EXPECT_EQ(settings.timeout, 7);
}

TEST_F(BindingFixture, NumbersAndTextsIntoCheckBoxes)
{
    // An integer property ticks a box when it is not 0; a text one must say True, False or a number.
    auto *cb = add<QCheckBox>("cbFlag");
    // Each pass sets timeout to 3, 0 or -1 and reloads; any value other than 0 ticks the box.
    for (const auto &[value, ticked] : {std::pair{3, true}, std::pair{0, false}, std::pair{-1, true}}) {
        bindings.SetBindings({"Timeout=cbFlag"});
        settings.timeout = value;
        bindings.LoadBindings(settings);
        EXPECT_EQ(cb->isChecked(), ticked) << value;
    }
    // Storing a checkbox into an int property writes 1 or 0, not the earlier value -1.
    cb->setChecked(true);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.timeout, 1);
    cb->setChecked(false);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.timeout, 0);

    // Text values: "TRUE" and "false" match without case, and digits tick the box unless they read
    // as 0.
    bindings.SetBindings({"Source=cbFlag"});
    for (const auto &[text, ticked] :
         {std::pair{"TRUE", true}, std::pair{"false", false}, std::pair{"7", true}, std::pair{"0", false}}) {
        settings.source = QString::fromLatin1(text);
        bindings.LoadBindings(settings);
        EXPECT_EQ(cb->isChecked(), ticked) << text;
    }
    settings.source = QStringLiteral("maybe");
    // Text that is neither a boolean word nor a number makes the load throw.
    EXPECT_THROW(bindings.LoadBindings(settings), EPropertyError);
}

// Bindings resolve properties again for each settings class. A class without Source throws, and a
// later load of the first class works again.
TEST_F(BindingFixture, ResolvedAgainForSettingsOfAnotherClass)
{
    // The same page loads settings objects of different classes; each finds its own property.
    class Other : public QObject
    {
    public:
        using QObject::QObject;
    };
    auto *ed = add<QLineEdit>("edFolder");
    bindings.SetBindings({"Source=edFolder"});
    bindings.LoadBindings(settings);
    EXPECT_EQ(ed->text(), "/home/ann/Pictures");
    Other other;
    EXPECT_THROW(bindings.LoadBindings(other), EPropertyError);
    settings.source = QStringLiteral("/again");
    bindings.LoadBindings(settings);
    EXPECT_EQ(ed->text(), "/again");
}

TEST_F(BindingFixture, MissingControlsAreSkippedMissingPropertiesFail)
{
    // Controls that are not found are skipped on both load and store, so settings keep their
    // defaults.
    bindings.SetBindings({"Source=edNowhere", "Mode=x,y,z", "Parts=p"});
    bindings.LoadBindings(settings);
    bindings.StoreBindings(settings);
    EXPECT_EQ(settings.source, "/home/ann/Pictures");
    EXPECT_EQ(settings.mode, BindingSettings::mCD);

    // A property the settings object lacks throws on load and on store alike.
    bindings.SetBindings({"NoSuchProperty=edNowhere"});
    EXPECT_THROW(bindings.LoadBindings(settings), EPropertyError);
    EXPECT_THROW(bindings.StoreBindings(settings), EPropertyError);
}

// A plain QWidget has no entry in the default table; the error message names the widget's class.
TEST_F(BindingFixture, ControlWithoutDefaultProperty)
{
    add<QWidget>("plain");
    bindings.SetBindings({"Source=plain"});
    try {
        bindings.LoadBindings(settings);
        FAIL() << "no error";
    } catch (const EBindingError &e) {
        EXPECT_EQ(e.message(), "Default property for class QWidget not defined");
    }
}

} // namespace

#include "PropertyManagerTest.moc"
