#include "foundation/widgets/SsButtonEd.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

const QString kRangeError = QStringLiteral("Stringa non valida o fuori intervallo");

// A field with 0..10 and two decimals, and a button to move the focus to.
template <class Field>
struct TFieldForm : QWidget {
    TFieldForm()
    {
        setObjectName(QStringLiteral("Prova"));
        auto *layout = new QVBoxLayout(this);
        field = new Field(this);
        field->setObjectName(QStringLiteral("Campo"));
        field->setMinVal(0);
        field->setMaxVal(10);
        field->setCifre(2);
        other = new QPushButton(QStringLiteral("Altro"), this);
        other->setObjectName(QStringLiteral("Altro"));
        layout->addWidget(field);
        layout->addWidget(other);
        resize(200, 80);
    }
    Field *field;
    QPushButton *other;
};

template <class Field>
class RealField : public ::testing::Test
{
};
using FieldKinds = ::testing::Types<TRedit, TRBTNedit>;
TYPED_TEST_SUITE(RealField, FieldKinds);

} // namespace

TYPED_TEST(RealField, LeavingTheFieldChecksTheTextAgainstTheRange)
{
    struct Case {
        const char *typed;
        bool error;
        const char *shown;
    };
    const Case cases[] = {
        {"3.14159", false, "3.14"}, {" 5", false, "5.00"},   {"10", false, "10.00"}, {"0", false, "0.00"},
        {"12", true, "0.00"},       {"-0.001", true, "0.00"}, {"abc", true, "0.00"},  {"", true, "0.00"},
        {"1,5", true, "0.00"},      {"5 ", true, "0.00"},     {"1e999", true, "0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TFieldForm<TypeParam> form;
        FormDriver driver(&form);
        ScriptedDialogs dialogs;
        if (c.error)
            dialogs.expectMessage();
        driver.setText(QStringLiteral("Campo"), QString::fromLatin1(c.typed));
        driver.pressKey(Qt::Key_Tab);
        EXPECT_EQ(form.field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(dialogs.messages(), c.error ? QStringList{kRangeError} : QStringList{});
        // The focus goes back to a field that was refused.
        EXPECT_EQ(QApplication::focusWidget(), c.error ? static_cast<QWidget *>(form.field) : form.other);
        EXPECT_TRUE(dialogs.allUsed());
    }
}

TYPED_TEST(RealField, ARefusedEntryGivesBackWhatTheFieldHeldBeforeTheUserEditedIt)
{
    TFieldForm<TypeParam> form;
    FormDriver driver(&form);
    ScriptedDialogs dialogs;
    form.field->Setvalore(7.5);
    struct Step {
        const char *typed;
        const char *shown;
    };
    // An accepted entry is what the field held before the next one.
    const Step steps[] = {{"abc", "7.50"}, {"12", "7.50"}, {"3", "3.00"}, {"-1", "3.00"}, {"1e300", "3.00"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        const qsizetype boxes = dialogs.messages().size();
        const bool refused = QString::fromLatin1(s.typed) != QStringLiteral("3");
        if (refused)
            dialogs.expectMessage();
        driver.setText(QStringLiteral("Campo"), QString::fromLatin1(s.typed));
        driver.pressKey(Qt::Key_Tab);
        EXPECT_EQ(form.field->text(), QString::fromLatin1(s.shown));
        EXPECT_EQ(dialogs.messages().size(), boxes + (refused ? 1 : 0));
    }
    // A value the program sets is the one given back, also while the field has the focus.
    driver.setText(QStringLiteral("Campo"), QStringLiteral("4"));
    form.field->Setvalore(6);
    driver.typeKeys(QStringLiteral("x"));
    dialogs.expectMessage();
    EXPECT_FALSE(form.field->CheckEntry());
    EXPECT_EQ(form.field->text(), QStringLiteral("6.00"));
    // An entry accepted by the check is left as typed (a confirmation reads it unrounded).
    driver.setText(QStringLiteral("Campo"), QStringLiteral("2.345"));
    EXPECT_TRUE(CheckRealEntry(form.field));
    EXPECT_EQ(form.field->text(), QStringLiteral("2.345"));
    EXPECT_TRUE(dialogs.allUsed());
}

TYPED_TEST(RealField, ReadingAndSettingTheValue)
{
    TFieldForm<TypeParam> form;
    TypeParam &f = *form.field;
    f.setText(QStringLiteral("abc"));
    EXPECT_EQ(f.Getvalore(), 5.0);
    EXPECT_EQ(f.text(), QStringLiteral("5.00"));
    // A number outside the range is read as it stands, with no message.
    f.setText(QStringLiteral("12"));
    EXPECT_EQ(f.Getvalore(), 12.0);
    EXPECT_EQ(f.text(), QStringLiteral("12"));
    f.Setvalore(7.126);
    EXPECT_EQ(f.text(), QStringLiteral("7.13"));
    for (double ignored : {11.0, -1.0, std::nan("")}) {
        f.Setvalore(ignored);
        EXPECT_EQ(f.text(), QStringLiteral("7.13"));
        EXPECT_DOUBLE_EQ(f.Getvalore(), 7.13);
    }
    // The properties a .ui file sets.
    ASSERT_TRUE(f.setProperty("cifre", 1));
    ASSERT_TRUE(f.setProperty("valore", 2.25));
    EXPECT_EQ(f.text(), QStringLiteral("2.3"));
    EXPECT_EQ(f.property("valore").toDouble(), 2.3);
}

// A window may read the field at every key (a direction drawn as it is typed): a text that is
// no number yet ("-", ".", an emptied field) stays as the user typed it and the last number read
// stands; leaving the field with such a text is refused as any other.
TYPED_TEST(RealField, ReadingWhileTheUserTypesLeavesTheTextAsTyped)
{
    TFieldForm<TypeParam> form;
    TypeParam &f = *form.field;
    f.setMinVal(-10);
    f.Setvalore(4);
    FormDriver driver(&form);
    ScriptedDialogs dialogs;
    QStringList seen;
    QObject::connect(&f, &QLineEdit::textChanged, &f, [&f, &seen] {
        const double v = f.Getvalore();
        seen << f.text() + QStringLiteral("=") + QString::number(v);
    });
    driver.setText(QStringLiteral("Campo"), QString());
    driver.typeKeys(QStringLiteral("-2"));
    driver.setText(QStringLiteral("Campo"), QString());
    driver.typeKeys(QStringLiteral(".5"));
    driver.setText(QStringLiteral("Campo"), QStringLiteral("."));
    EXPECT_EQ(seen, (QStringList{"=4", "-=4", "-2=-2", "=-2", ".=-2", ".5=0.5", ".=0.5"}));
    dialogs.expectMessage();
    driver.pressKey(Qt::Key_Tab);
    EXPECT_EQ(f.text(), QStringLiteral("4.00"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST(TRedit, OneBoxPerFocusLossEvenWhenTheBoxTakesTheFocus)
{
    TFieldForm<TRedit> form;
    FormDriver driver(&form);
    // A box that behaves like a real one: it becomes the active window and gives activation
    // back when it closes.
    QLineEdit box;
    int boxes = 0;
    const auto previous = platform::dialogs::setProvider([&](const platform::dialogs::Request &r) {
        ++boxes;
        EXPECT_EQ(r.text, kRangeError);
        QWidget *was = QApplication::activeWindow();
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        box.setFocus();
        box.hide();
        if (was) {
            was->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(was));
        }
        platform::dialogs::Answer a;
        a.accepted = true;
        a.button = platform::dialogs::Ok;
        return a;
    });
    const testsupport::ScopeGuard putBack([previous] { platform::dialogs::setProvider(previous); });
    driver.setText(QStringLiteral("Campo"), QStringLiteral("99"));
    driver.click(QStringLiteral("Altro"));
    QCoreApplication::processEvents();
    platform::dialogs::setProvider(previous);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(form.field->text(), QStringLiteral("0.00"));
    EXPECT_EQ(QApplication::focusWidget(), form.field);
}

TEST(TRedit, NoCheckWhenTheWindowCloses)
{
    TFieldForm<TRedit> form;
    FormDriver driver(&form);
    driver.setText(QStringLiteral("Campo"), QStringLiteral("99"));
    ScriptedDialogs dialogs; // any box would fail the test
    form.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(TRBTNedit, TheButtonStaysSquareAtTheRightEdgeAndLeavesTheFocusInTheText)
{
    TFieldForm<TRBTNedit> form;
    FormDriver driver(&form);
    TRBTNedit &f = *form.field;
    for (const QSize size : {QSize(120, 24), QSize(300, 40), QSize(60, 18)}) {
        f.setMinimumSize(size);
        f.setMaximumSize(size);
        form.adjustSize();
        QCoreApplication::processEvents();
        ASSERT_EQ(f.size(), size);
        const QRect b = f.Button()->geometry();
        EXPECT_EQ(b.width(), b.height()) << size.width();
        EXPECT_GE(b.top(), 0);
        EXPECT_LE(b.bottom(), f.height() - 1);
        // Flush with the inside of the frame.
        EXPECT_EQ(f.width() - 1 - b.right(), b.top()) << size.width();
    }
    f.setCtl3D(false);
    const QRect flat = f.Button()->geometry();
    f.setCtl3D(true);
    EXPECT_EQ(flat.top(), f.Button()->geometry().top() + 1);
    EXPECT_EQ(flat.width(), f.Button()->geometry().width() - 2);

    QSignalSpy clicks(&f, &TButtonEdit::OnButtonClick);
    driver.setText(QStringLiteral("Campo"), QStringLiteral("4"));
    ScriptedDialogs dialogs;
    QTest::mouseClick(f.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &f);
    EXPECT_EQ(f.text(), QStringLiteral("4")); // no focus loss, no check yet
}

TEST(TButtonEdit, GlyphCountOutsideOneToFourIsARangeErrorAndTheFirstImageIsShown)
{
    TButtonEdit e;
    QPixmap strip(64, 16);
    strip.fill(Qt::red);
    e.setGlyph(strip);
    for (int bad : {0, 5, -1})
        EXPECT_THROW(e.setNumGlyphs(bad), ERangeError) << bad;
    e.setNumGlyphs(4);
    EXPECT_EQ(e.NumGlyphs(), 4);
    EXPECT_EQ(e.Button()->icon().availableSizes().value(0), QSize(16, 16));
}
