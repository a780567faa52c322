// Translating windows: every kind of control, the skipped ones, collect mode, failures.
#include "drawing/widgets/NRPTraduciForm.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/faketranslator.h"
#include "platform/core/folders.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drawing;
using testsupport::TFakeTranslatorScope;

namespace prova {

// Runs TranslateForm over live Qt widgets with a fake translator that puts "EN:" before each text
// and logs every call, so tests can check the widgets as well as the number and order of requests.
// TFormFixture builds the window, bind sets the language, starts the client and empties the log,
// and then the walk runs. In collect mode the same walk registers texts with AddString and leaves
// the widgets alone. Other tests cover the language choice and the Qt translator object, and the
// last one uses the real module with a dictionary on disk.
class TFormProva : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Empty on purpose: Q_OBJECT gives it a class name of its own, which the road-type rule looks at.
// Qt reports that name with its namespace, while the keys expected below, such as
// "TFormProva.QPushButton.Button1", carry none.
class TDialogo_Attributi : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace prova

namespace {

// The pixmap has to have a size, since an icon made from an empty one would be null and the button
// would not count as a bitmap button.
QIcon someIcon()
{
    QPixmap p(8, 8);
    p.fill(Qt::red);
    return QIcon(p);
}

// The name matters to the walk: it ends the collect key and decides which controls are skipped.
// The parent owns the widget; with a null parent the caller must hand it over, as is done for the
// tab pages.
template <class T>
T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A form with one control of every kind the walk knows.
struct TFormFixture {
    // Held by value and parent of the controls, so the pointers below stay valid as long as the
    // fixture does.
    prova::TFormProva form;
    QToolBar *toolbar;
    QAction *actNuovo;
    QMenu *menuFile;
    QAction *actApri;
    QLabel *label;
    QPushButton *button;
    // A push button with an icon goes through two steps, so its caption is translated twice.
    QPushButton *bitmap;
    QPushButton *bitmapEmpty;
    QToolButton *speed;
    QToolButton *speedEmpty;
    QCheckBox *check;
    QGroupBox *group;
    QLineEdit *edit;
    QComboBox *combo;
    QListWidget *checkList;
    // Its item has no check state and must stay untranslated, unlike those of checkList.
    QListWidget *plainList;
    // The buttons inside carry the texts, but in collect mode those are filed under this group's
    // key.
    QGroupBox *radio;
    QRadioButton *radioA;
    QRadioButton *radioB;
    QTabWidget *tabs;

    // The order of creation is part of the tests: the label comes before the button, and the check
    // box between the button and the group, which is what the checks on call order and on a failed
    // call rely on.
    TFormFixture()
    {
        form.setObjectName(QStringLiteral("FormProva"));
        form.setWindowTitle(QStringLiteral("Prova"));
        auto *layout = new QVBoxLayout(&form);
        toolbar = named<QToolBar>(&form, "ToolBar1");
        toolbar->setWindowTitle(QStringLiteral("Strumenti"));
        // No tooltip is set, so Qt gives the action's text as its tooltip. That is why "Nuovo" is
        // asked for twice.
        actNuovo = new QAction(QStringLiteral("Nuovo"), &form);
        actNuovo->setObjectName(QStringLiteral("actNuovo"));
        toolbar->addAction(actNuovo); // makes a tool button that follows the action
        auto *bar = named<QMenuBar>(&form, "MainMenu1");
        menuFile = named<QMenu>(bar, "menuFile");
        menuFile->setTitle(QStringLiteral("File"));
        bar->addMenu(menuFile);
        actApri = menuFile->addAction(QStringLiteral("Apri"));
        actApri->setObjectName(QStringLiteral("actApri"));
        actApri->setToolTip(QStringLiteral("Apre un progetto"));
        label = named<QLabel>(&form, "Label1");
        label->setText(QStringLiteral("Raggio"));
        button = named<QPushButton>(&form, "Button1");
        button->setText(QStringLiteral("Calcola"));
        button->setToolTip(QStringLiteral("Calcola tutto"));
        bitmap = named<QPushButton>(&form, "BitBtn1");
        bitmap->setText(QStringLiteral("OK"));
        bitmap->setIcon(someIcon());
        bitmapEmpty = named<QPushButton>(&form, "BitBtn2");
        bitmapEmpty->setIcon(someIcon());
        speed = named<QToolButton>(&form, "SpeedButton1");
        speed->setText(QStringLiteral("Zoom"));
        speedEmpty = named<QToolButton>(&form, "SpeedButton2");
        check = named<QCheckBox>(&form, "CheckBox1");
        check->setText(QStringLiteral("Quote"));
        group = named<QGroupBox>(&form, "GroupBox1");
        group->setTitle(QStringLiteral("Dati"));
        edit = named<QLineEdit>(group, "Edit1");
        // This is a value typed by the user, not a caption, so only the tooltip of this control
        // may change.
        edit->setText(QStringLiteral("12.5"));
        edit->setToolTip(QStringLiteral("Valore"));
        combo = named<QComboBox>(group, "ComboBox1");
        combo->addItems({QStringLiteral("Uno"), QStringLiteral("Due"), QStringLiteral("Tre")});
        // Not the first entry, so a walk that refilled the list and lost the selection would be
        // noticed.
        combo->setCurrentIndex(2);
        checkList = named<QListWidget>(&form, "CheckListBox1");
        for (const char *t : {"Strato A", "Strato B"}) {
            auto *item = new QListWidgetItem(QString::fromLatin1(t), checkList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The check state is what gives an item its box; together with the current row it must
            // survive the change of text.
            item->setCheckState(Qt::Checked);
        }
        checkList->setCurrentRow(1);
        plainList = named<QListWidget>(&form, "ListBox1");
        plainList->addItem(QStringLiteral("Resta"));
        radio = named<QGroupBox>(&form, "RadioGroup1"); // no caption
        radioA = named<QRadioButton>(radio, "RadioA");
        radioA->setText(QStringLiteral("Sinistra"));
        radioB = named<QRadioButton>(radio, "RadioB");
        radioB->setText(QStringLiteral("Destra"));
        // The second button is checked, so a change of choice during translation would show.
        radioB->setChecked(true);
        tabs = named<QTabWidget>(&form, "PageControl1");
        // Pages are made without a parent because addTab gives them to the tab widget. The tab's
        // caption is collected under the page's name, here TabSheet1.
        tabs->addTab(named<QWidget>(nullptr, "TabSheet1"), QStringLiteral("Generale"));
        tabs->addTab(named<QWidget>(nullptr, "TabSheet2"), QStringLiteral("Opzioni"));
        // The list type is written out because the pointers are of different classes. Controls
        // left out of the layout are still children of the form, so the walk finds them.
        for (QWidget *w : std::initializer_list<QWidget *>{toolbar, label, button, check, group, checkList, radio, tabs})
            layout->addWidget(w);
    }
};

class TranslateFormTest : public ::testing::Test
{
protected:
    // The language must be in the fake before InitTranslator, which reads it. The log is emptied
    // afterwards so that calls made while starting are not counted as the walk's.
    void bind(const QString &language, bool collect = false)
    {
        scope.fake->language = language;
        ASSERT_TRUE(InitTranslator(dir.filePath(QStringLiteral("terravox")), collect));
        scope.fake->calls.clear();
    }
    QTemporaryDir dir;
    TFakeTranslatorScope scope;
};

} // namespace

TEST_F(TranslateFormTest, ItalianChangesNothingAndAsksNothing)
{
    // An empty code counts as Italian too. The texts are Italian already, so the translator must
    // not even be asked.
    for (const char *language : {"ITA", ""}) {
        bind(QString::fromLatin1(language));
        TFormFixture f;
        TranslateForm(&f.form);
        EXPECT_TRUE(scope.fake->calls.isEmpty()) << language;
        EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Prova"));
        EXPECT_EQ(f.button->toolTip(), QStringLiteral("Calcola tutto"));
    }
}

TEST_F(TranslateFormTest, TranslatesCaptionsHintsAndItemsOfEveryKindOfControl)
{
    bind(QStringLiteral("ENG"));
    TFormFixture f;
    TranslateForm(&f.form);

    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("EN:Prova"));
    EXPECT_EQ(f.toolbar->windowTitle(), QStringLiteral("EN:Strumenti"));
    EXPECT_EQ(f.actNuovo->text(), QStringLiteral("EN:Nuovo"));
    EXPECT_EQ(f.menuFile->title(), QStringLiteral("EN:File"));
    EXPECT_EQ(f.actApri->text(), QStringLiteral("EN:Apri"));
    EXPECT_EQ(f.actApri->toolTip(), QStringLiteral("EN:Apre un progetto"));
    EXPECT_EQ(f.label->text(), QStringLiteral("EN:Raggio"));
    EXPECT_EQ(f.button->text(), QStringLiteral("EN:Calcola"));
    EXPECT_EQ(f.button->toolTip(), QStringLiteral("EN:Calcola tutto"));
    EXPECT_EQ(f.bitmap->text(), QStringLiteral("EN:EN:OK"));    // push button step, then bitmap step
    // An empty caption has to stay empty and not become a bare "EN:".
    EXPECT_EQ(f.bitmapEmpty->text(), QString());
    EXPECT_EQ(f.speed->text(), QStringLiteral("EN:Zoom"));
    EXPECT_EQ(f.speedEmpty->text(), QString());
    EXPECT_EQ(f.check->text(), QStringLiteral("EN:Quote"));
    EXPECT_EQ(f.group->title(), QStringLiteral("EN:Dati"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("12.5"));
    EXPECT_EQ(f.edit->toolTip(), QStringLiteral("EN:Valore"));
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("EN:Uno"));
    EXPECT_EQ(f.combo->itemText(2), QStringLiteral("EN:Tre"));
    // Item texts are replaced while the selection stays at the third entry.
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.checkList->item(0)->text(), QStringLiteral("EN:Strato A"));
    EXPECT_EQ(f.checkList->currentRow(), 1);
    EXPECT_EQ(f.checkList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(f.plainList->item(0)->text(), QStringLiteral("Resta"));
    EXPECT_EQ(f.radio->title(), QString());
    EXPECT_EQ(f.radioA->text(), QStringLiteral("EN:Sinistra"));
    EXPECT_EQ(f.radioB->text(), QStringLiteral("EN:Destra"));
    EXPECT_TRUE(f.radioB->isChecked());
    EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("EN:Generale"));
    EXPECT_EQ(f.tabs->tabText(1), QStringLiteral("EN:Opzioni"));

    // Each text went through the translator exactly as often as the steps say: the tool
    // button that shows "Nuovo" follows its action and is not translated a second time.
    const QStringList &calls = scope.fake->calls;
    EXPECT_EQ(calls.count(QStringLiteral("Translate(Nuovo)")), 2); // the action's hint (its text) and its text
    // The tool button already shows "EN:Nuovo" once its action is done, so translating it as well
    // would leave this request in the log.
    EXPECT_EQ(calls.count(QStringLiteral("Translate(EN:Nuovo)")), 0);
    EXPECT_EQ(calls.count(QStringLiteral("Translate(Sinistra)")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("Translate(OK)")), 1);
    // The bitmap step starts from what the push button step left, hence one request for "OK" and
    // one for "EN:OK".
    EXPECT_EQ(calls.count(QStringLiteral("Translate(EN:OK)")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("Translate(Dati)")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("Translate(Resta)")), 0);
    // The window title first, then each component's hint before its caption.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), QStringLiteral("Translate(Prova)"));
    EXPECT_LT(calls.indexOf(QStringLiteral("Translate(Calcola tutto)")), calls.indexOf(QStringLiteral("Translate(Calcola)")));
    // Controls are visited in the order they were created.
    EXPECT_LT(calls.indexOf(QStringLiteral("Translate(Raggio)")), calls.indexOf(QStringLiteral("Translate(Calcola)")));
}

TEST_F(TranslateFormTest, SkipsTheCadCommandLineAndTheRoadTypeListButNotTheirHints)
{
    bind(QStringLiteral("ENG"));
    // A plain QWidget is enough, because the CAD rule looks at the object name "Formcad" and not
    // at the class.
    QWidget cad;
    cad.setObjectName(QStringLiteral("Formcad"));
    // Its entries are commands, so "LINEA" must stay, yet its tooltip is translated like that of
    // other controls.
    auto *input = named<QComboBox>(&cad, "Edit_INPUT");
    input->addItem(QStringLiteral("LINEA"));
    input->setToolTip(QStringLiteral("Riga di comando"));
    auto *layers = named<QComboBox>(&cad, "listalayer");
    layers->addItem(QStringLiteral("0"));
    auto *other = named<QLabel>(&cad, "Label1");
    other->setText(QStringLiteral("Strato"));
    TranslateForm(&cad);
    EXPECT_EQ(input->itemText(0), QStringLiteral("LINEA"));
    EXPECT_EQ(input->toolTip(), QStringLiteral("EN:Riga di comando"));
    EXPECT_EQ(layers->itemText(0), QStringLiteral("0"));
    // The empty window title and the two empty hints are still asked for.
    EXPECT_EQ(scope.fake->calls.count(QStringLiteral("Translate()")), 3);
    EXPECT_EQ(other->text(), QStringLiteral("EN:Strato"));

    prova::TDialogo_Attributi dialog;
    auto *roads = named<QComboBox>(&dialog, "Lista_tipo_strade");
    roads->addItem(QStringLiteral("Tipo A"));
    auto *elsewhere = named<QComboBox>(&dialog, "Edit_INPUT"); // the CAD rule is for Formcad only
    elsewhere->addItem(QStringLiteral("Uno"));
    TranslateForm(&dialog);
    EXPECT_EQ(roads->itemText(0), QStringLiteral("Tipo A"));
    EXPECT_TRUE(scope.fake->calls.contains(QStringLiteral("Translate()")));
    EXPECT_EQ(elsewhere->itemText(0), QStringLiteral("EN:Uno"));

    // The road-type rule goes by the owner's class, not its name.
    QWidget plain;
    // Carries the name of the dialog class but is a plain QWidget, so the rule does not apply and
    // "Tipo A" is translated.
    plain.setObjectName(QStringLiteral("TDialogo_Attributi"));
    auto *roads2 = named<QComboBox>(&plain, "Lista_tipo_strade");
    roads2->addItem(QStringLiteral("Tipo A"));
    TranslateForm(&plain);
    EXPECT_EQ(roads2->itemText(0), QStringLiteral("EN:Tipo A"));
}

TEST_F(TranslateFormTest, PanelGetsItsComponentsButNoCaption)
{
    bind(QStringLiteral("ENG"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Finestra"));
    // Having a parent, it is not a window, so its title is never shown; the log must not contain
    // it at all.
    auto *panel = named<QWidget>(&window, "Frame1");
    panel->setWindowTitle(QStringLiteral("Pannello"));
    auto *label = named<QLabel>(panel, "Label1");
    label->setText(QStringLiteral("Testo"));
    // The walk starts at the panel and goes down only, which leaves the title of the window around
    // it alone.
    TranslateForm(panel);
    EXPECT_EQ(label->text(), QStringLiteral("EN:Testo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Finestra"));
    EXPECT_FALSE(scope.fake->calls.contains(QStringLiteral("Translate(Pannello)")));
}

TEST_F(TranslateFormTest, FailedCallStopsTheWalkAndKeepsWhatWasDone)
{
    bind(QStringLiteral("ENG"));
    TFormFixture f;
    // The fake fails only for "Quote". The button was created earlier and keeps its translation,
    // the check box keeps its old text and the group is never reached: nothing is rolled back.
    scope.fake->failing = QStringLiteral("Translate");
    scope.fake->failingText = QStringLiteral("Quote");
    EXPECT_THROW(TranslateForm(&f.form), ETranslator);
    EXPECT_EQ(f.button->text(), QStringLiteral("EN:Calcola"));
    EXPECT_EQ(f.check->text(), QStringLiteral("Quote"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Dati"));
}

TEST_F(TranslateFormTest, CollectModeRegistersUnderComponentKeysAndChangesNothing)
{
    // Collecting takes precedence over the language: although ENG is set, no text is translated.
    bind(QStringLiteral("ENG"), true);
    TFormFixture f;
    TranslateForm(&f.form);
    const QStringList &calls = scope.fake->calls;
    // Builds the entry as the fake logs it, for example
    // "AddString(Calcola|TFormProva.QPushButton.Button1)". Both parts are filled in by one arg
    // call, so a percent sign in the text would not be taken for a placeholder.
    const auto has = [&](const char *text, const char *key) {
        return calls.contains(QStringLiteral("AddString(%1|%2)").arg(QString::fromUtf8(text), QString::fromUtf8(key)));
    };
    // A key is made of the owner's class, the component's class and its name. The form is its own
    // owner, so its class appears twice.
    EXPECT_TRUE(has("Prova", "TFormProva.TFormProva.FormProva"));
    EXPECT_TRUE(has("Calcola tutto", "TFormProva.QPushButton.Button1"));
    EXPECT_TRUE(has("Calcola", "TFormProva.QPushButton.Button1"));
    EXPECT_EQ(calls.count(QStringLiteral("AddString(OK|TFormProva.QPushButton.BitBtn1)")), 2);
    EXPECT_EQ(calls.count(QStringLiteral("AddString(|TFormProva.QPushButton.BitBtn2)")), 3); // hint and both steps
    // Hint and caption: without an icon there is no bitmap step, so one fewer than for BitBtn2.
    EXPECT_EQ(calls.count(QStringLiteral("AddString(|TFormProva.QToolButton.SpeedButton2)")), 2);
    EXPECT_TRUE(has("Valore", "TFormProva.QLineEdit.Edit1"));
    EXPECT_FALSE(has("12.5", "TFormProva.QLineEdit.Edit1"));
    EXPECT_TRUE(has("Uno", "TFormProva.QComboBox.ComboBox1") && has("Tre", "TFormProva.QComboBox.ComboBox1"));
    EXPECT_TRUE(has("Strato B", "TFormProva.QListWidget.CheckListBox1"));
    // Filed under the group, not under RadioB.
    EXPECT_TRUE(has("Destra", "TFormProva.QGroupBox.RadioGroup1"));
    EXPECT_EQ(calls.count(QStringLiteral("AddString(|TFormProva.QGroupBox.RadioGroup1)")), 1); // its hint; no caption
    EXPECT_TRUE(has("Generale", "TFormProva.QWidget.TabSheet1"));
    EXPECT_TRUE(has("Apri", "TFormProva.QAction.actApri"));
    EXPECT_TRUE(has("File", "TFormProva.QMenu.menuFile"));
    // Nothing but AddString may be in the log, so no translation was asked for along the way.
    for (const QString &c : calls)
        EXPECT_TRUE(c.startsWith(QStringLiteral("AddString("))) << c.toStdString();

    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Prova"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Calcola"));
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("Uno"));
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_EQ(f.tabs->tabText(0), QStringLiteral("Generale"));
}

TEST_F(TranslateFormTest, UnboundClientLeavesWindowsAlone)
{
    // With no translator bound the walk returns without touching the window, and a null window is
    // accepted as well.
    TFakeTranslatorScope::unbind();
    TFormFixture f;
    TranslateForm(&f.form);
    TranslateForm(nullptr);
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Prova"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Calcola"));
}

TEST_F(TranslateFormTest, LanguageChoiceIsKeptAndAsksForARestart)
{
    bind(QStringLiteral("ENG"));
    testsupport::ScriptedDialogs dialogs;
    // The answer has to be queued first, because the message box opens inside
    // SetTranslatorLanguage.
    dialogs.expectMessage(platform::dialogs::Ok);
    SetTranslatorLanguage(QStringLiteral("TED"));
    EXPECT_TRUE(dialogs.allUsed());
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The text is compared exactly, including its double and trailing blanks.
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Please  RESTART this Application "));
    EXPECT_EQ(dialogs.shown()[0].icon, platform::dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, platform::dialogs::Ok);
    EXPECT_EQ(scope.fake->calls, QStringList{QStringLiteral("SetLanguage(TED)")}); // the warning is not translated
    // The index follows the choice at once, although the windows change only after a restart.
    EXPECT_EQ(TranslatorLanguageIndex(), 4);
}

TEST_F(TranslateFormTest, QtTranslatorForwardsToTheClient)
{
    TNRPQtTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(QCoreApplication::translate("TFormProva", "Chiudi"), QStringLiteral("Chiudi")); // unbound
    bind(QStringLiteral("ENG"));
    EXPECT_EQ(QCoreApplication::translate("TFormProva", "Chiudi"), QStringLiteral("EN:Chiudi"));
    // The source text reaches the translator as UTF-8 bytes, so accented letters must be decoded
    // before the client sees them.
    EXPECT_EQ(QCoreApplication::translate("TFormProva", "\u00C8 gi\u00E0"), QStringLiteral("EN:\u00C8 gi\u00E0"));
    scope.fake->failing = QStringLiteral("Translate");
    // Qt's translate call must not throw, so a failure here gives back the source text, whereas
    // TranslateForm passes the exception on.
    EXPECT_EQ(QCoreApplication::translate("TFormProva", "Chiudi"), QStringLiteral("Chiudi"));
    QCoreApplication::removeTranslator(&translator);
}

// Uses no fixture, so no fake is bound and the client has to find the real module.
TEST(TranslateFormModule, TranslatesAWindowWithTheRealTranslator)
{
    // Found beside the test program, as the program finds it.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("NRP")));
    testsupport::writeBytes(dir.filePath(QStringLiteral("NRP/ENG.DIZ")),
                            "Chiudi il dialogo\tClose the dialog\r\nCurve circolari\tCircular curves\r\nDue\tTwo\r\n");
    const QString settings = platform::settingsFilePath(QStringLiteral("NRPTRANSLATOR"), QStringLiteral(".INI"));
    // Written straight into the settings file, and before InitTranslator, which takes its language
    // from there.
    testsupport::writeBytes(settings, "[NRPTranslator]\r\nLanguage=ENG\r\n");
    QString error;
    ASSERT_TRUE(InitTranslator(dir.filePath(QStringLiteral("terravox")), false, &error)) << error.toStdString();

    QWidget form;
    form.setWindowTitle(QStringLiteral("Curve circolari"));
    auto *close = named<QPushButton>(&form, "Butt_chiudi");
    close->setText(QStringLiteral("Chiudi il dialogo"));
    close->setToolTip(QStringLiteral("Chiudi il dialogo"));
    auto *combo = named<QComboBox>(&form, "ComboBox1");
    // Only "Due" is in the dictionary, so one list shows both a translated entry and an unchanged
    // one.
    combo->addItems({QStringLiteral("Uno"), QStringLiteral("Due")});
    combo->setCurrentIndex(1);
    TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Circular curves"));
    EXPECT_EQ(close->text(), QStringLiteral("Close the dialog"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close the dialog"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Uno"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Two"));
    EXPECT_EQ(combo->currentIndex(), 1);

    // The client is ended before its settings are removed, so that neither carries over into
    // another test.
    DoneTranslator();
    QFile::remove(settings);
}

#include "NRPTraduciForm_test.moc"
