// The profile drawing dialog driven through its widgets: the data of an axis prepared from a
// sections double and a real grade lines editor, and what "Disegna" hands to the sheet.
#include "alignment/forms/FormMODLIV.h"
#include "alignment/forms/FormMODprofili.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/folders.h"
#include "sections_double.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

const QByteArray kTop = "[STRATI]\r\nNUM@=3\r\nFLAGPROFILI@2=0\r\n";

// What "Disegna" handed to the sheet, copied before the dialog moves on.
struct THandedOver {
    // A shallow copy: its profile members are pointers to the dialog's lists. Compare their
    // addresses if needed, but read the contents from the two text vectors below.
    TProfileSheetInput input;
    std::vector<QString> sectionProfiles, designProfiles;
};

// Writes each point as progressive:elevation, with a trailing "-" when its flag is off, so
// "20.00001:0.000-" is a point without a valid level. Five decimals are needed because sections at
// the same progressive end up only 0.00001 apart.
QString describe(const foundation::TlistSezione &list)
{
    QStringList out;
    // The list counts from 1, so count() itself is a valid position.
    for (int i = 1; i <= list.count(); ++i) {
        foundation::TSectionPoint p;
        list.GetItem(i, p);
        out << QStringLiteral("%1:%2%3").arg(p.progressive, 0, 'f', 5).arg(p.elevation, 0, 'f', 3).arg(p.flag ? "" : "-");
    }
    return out.join(u' ');
}

// Member order matters: members are destroyed in reverse, so the dialog goes before the grade
// editor, menu, sections and CAD double it was given pointers to.
struct TProfilesFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString pol;
    TRecordingKelvast cad;
    testsupport::TAxisSectionsDouble sections;
    QMenu layers;
    TFormMODLIV grade;
    TFormMODprofili form;
    std::optional<THandedOver> handed;
    int drawn = 0;

    explicit TProfilesFixture(const QByteArray &top = kTop, const QByteArray &gradeLines = {}, bool captureSheet = true)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=0\r\n");
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), top);
        if (!gradeLines.isEmpty())
            testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.LIV")), gradeLines);
        for (const char *name : {"TERRENO", "PROGETTO", "BONIFICA"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        // The menu tick sits on the one layer that kTop marks as not drawn. A dialog that copied
        // the menu's ticks would show "PROGETTO+" and fail.
        layers.actions()[1]->setChecked(true);
        cad.RealDecimals = 3;
        grade.AttachCad(&cad);
        grade.SetLayerMenu(&layers);
        grade.ResetForFile(dir.filePath(QStringLiteral("PRJ.LIV")), &sections);
        // Drops what the grade editor sent while being reset, so that the log starts with the
        // dialog's own calls.
        cad.Calls.clear();
        form.AttachCad(&cad);
        form.SetLayerMenu(&layers);
        if (captureSheet)
            form.SetSheetDrawer([this](TProfileSheetInput &in) {
                ++drawn;
                THandedOver h{in, {}, {}};
                // The lists are turned into text while the drawer is still running, since only the
                // pointers to them would survive in the copy.
                for (const auto &l : *in.sectionProfiles)
                    h.sectionProfiles.push_back(describe(*l));
                for (const auto &l : *in.designProfiles)
                    h.designProfiles.push_back(describe(*l));
                handed = std::move(h);
            });
        form.ResetForFile(pol, &sections, &grade);
    }
    // Section i lies at 20 * (i - 1) with ground level 100 + i: S1 at 0 with 101, S2 at 20 with
    // 102, S12 at 220 with 112.
    void addSections(int n)
    {
        for (int i = 1; i <= n; ++i)
            sections.add(QStringLiteral("S%1").arg(i), 20.0 * (i - 1), 100 + i);
    }
    // The name "Strada" also forms the key of the grade line section and the names of the terrain
    // profile files, so tests that write those files must use it too.
    void prepare(int kind = 1) { form.PrepareAxis({0, 1, QStringLiteral("Strada"), kind}); }
    template <class T = QWidget>
    T *w(const char *name) const
    {
        // Looks the widget up by object name and type, and gives null when either does not match.
        // The names in the tests must therefore follow the form's.
        return form.findChild<T *>(QString::fromLatin1(name));
    }
    // Gives each row's text followed by "+" when fully ticked and "-" otherwise, so one comparison
    // covers order, names and ticks.
    QStringList items(const char *list) const
    {
        QStringList out;
        auto *l = w<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text() + (l->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return out;
    }
};

} // namespace

TEST(FormMODprofili, ResetLeavesTheDialogWaitingWithTheReferenceLevelAutomatic)
{
    TProfilesFixture fx;
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("DISEGNO PROFILI"));
    EXPECT_EQ(fx.cad.Calls, QStringList{"set_mostra_nascondi_cursore_w(false)"});
    EXPECT_EQ(fx.w<QLabel>("AvvisoStato")->text(), QStringLiteral("ATTENDERE"));
    EXPECT_FALSE(fx.w("pannello_basso")->isEnabled());
    EXPECT_EQ(fx.items("Lista_strati_attivi"), QStringList({"TERRENO+", "PROGETTO-", "BONIFICA+"}));
    EXPECT_FALSE(fx.w("Lista_strati_attivi")->isEnabled());
    EXPECT_EQ(fx.w<QProgressBar>("Avanzamento_punti")->maximum(), 10);

    FormDriver drive(&fx.form);
    // The level field is the opposite of this box: automatic on means the field is disabled.
    EXPECT_TRUE(drive.find<QCheckBox>(QStringLiteral("checQuotaMinima"))->isChecked());
    EXPECT_FALSE(fx.w("editQuotaMinima")->isEnabled());
    drive.tick(QStringLiteral("checQuotaMinima"), false);
    EXPECT_TRUE(fx.w("editQuotaMinima")->isEnabled());
    drive.tick(QStringLiteral("checQuotaMinima"), true);
    EXPECT_FALSE(fx.w("editQuotaMinima")->isEnabled());
}

TEST(FormMODprofili, PreparesAnAxisWithItsUpDownsStyleAndTerrainProfiles)
{
    TProfilesFixture fx;
    fx.addSections(12);
    // Only BONIFICA gets a terrain profile file, so the list must show that layer alone, unticked.
    // The file is written after the reset, which proves that the search happens during the
    // preparation.
    testsupport::writeBytes(foundation::ProfileFromDtmFileName(fx.pol, QStringLiteral("Strada"), QStringLiteral("BONIFICA")), "0,0\r\n");
    // Kind 2 comes first so that the style moves to index 1. The following 0 must then bring it
    // back, which a dialog that only ever set the network style would fail.
    for (int kind : {2, 0, 1}) {
        fx.prepare(kind);
        EXPECT_EQ(fx.w<QComboBox>("StileProfilo")->currentIndex(), kind == 2 ? 1 : 0) << kind;
    }
    EXPECT_TRUE(fx.form.isVisible());
    EXPECT_EQ(fx.w<QLabel>("AvvisoStato")->text(), QStringLiteral("PRONTO A ESEGUIRE DISEGNO"));
    EXPECT_TRUE(fx.w("pannello_basso")->isEnabled());
    EXPECT_EQ(fx.sections.calls.last(), QStringLiteral("SetAxis(Strada)"));
    EXPECT_EQ(fx.form.Data().SectionCount(), 12);
    auto *first = fx.w<QSpinBox>("Edit1");
    auto *last = fx.w<QSpinBox>("Edit2");
    EXPECT_EQ(first->value(), 1);
    // The first section stops one short of the last, 11 of 12, so it cannot be set to the final
    // section.
    EXPECT_EQ(first->maximum(), 11);
    EXPECT_EQ(last->value(), 12);
    EXPECT_EQ(last->maximum(), 12);
    EXPECT_EQ(fx.items("Lista_Profili_DTM"), QStringList{"BONIFICA-"});

    // The user may still change the style.
    FormDriver drive(&fx.form);
    drive.chooseItem(QStringLiteral("StileProfilo"), QStringLiteral("Profilo tipo Rete Tecnologica"));
    EXPECT_EQ(fx.w<QComboBox>("StileProfilo")->currentIndex(), 1);
}

// The status label as the user sees it: every text it was painted with, in order.
class TShownTexts : public QObject
{
public:
    // The filter sees the label's events before the label does; the label must outlive this
    // object's use of it.
    explicit TShownTexts(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Recording at paint time catches only texts that reached the screen. A text set and
        // replaced without a repaint in between is missed, and repaints of the same text count
        // once.
        if (watched == m_label && event->type() == QEvent::Paint && (texts.isEmpty() || texts.last() != m_label->text()))
            texts << m_label->text();
        // False passes the event on, so the label still paints itself.
        return false;
    }

private:
    QLabel *m_label;
};

// Each axis starts from the project's settings as they are now, and the preparation says what
// it does in its order.
TEST(FormMODprofili, EachAxisReadsTheSettingsAgainAndShowsItsSteps)
{
    TProfilesFixture fx;
    fx.addSections(4);
    // A hidden label gets no paint events, so the dialog must be shown before the preparation
    // runs.
    fx.form.show();
    TShownTexts shown(fx.w<QLabel>("AvvisoStato"));
    fx.prepare();
    // Skips whatever was painted before the preparation, such as the waiting text.
    EXPECT_EQ(shown.texts.mid(shown.texts.indexOf(QStringLiteral("PREPARAZIONE DATI"))),
              QStringList({"PREPARAZIONE DATI", "LETTURA STRATI DTM", "PRONTO A ESEGUIRE DISEGNO"}))
        << shown.texts.join(u'|').toStdString();
    EXPECT_EQ(fx.items("Lista_strati_attivi"), QStringList({"TERRENO+", "PROGETTO-", "BONIFICA+"}));

    // The project changed meanwhile: the next axis sees two layers, the first not drawn, and the
    // new scale; a setting with a decimal comma is no number of the project files and reads 0.
    testsupport::writeBytes(fx.dir.filePath(QStringLiteral("PRJ.TOP")),
                            "[PROFILI]\r\nSCALAX@=500\r\nDIMRIGO@=1,5\r\n[STRATI]\r\nNUM@=2\r\nFLAGPROFILI@1=0\r\n");
    fx.prepare();
    // FLAGPROFILI@2 is absent from the new file and PROGETTO is ticked: a missing flag means
    // drawn.
    EXPECT_EQ(fx.items("Lista_strati_attivi"), QStringList({"TERRENO-", "PROGETTO+"}));
    EXPECT_EQ(fx.form.Data().LayerCount(), 2);
    EXPECT_DOUBLE_EQ(fx.form.Data().Settings().scaleX, 500);
    EXPECT_DOUBLE_EQ(fx.form.Data().Settings().rowHeight, 0);

    // A new project resets the dialog to its own settings and waits for an axis.
    testsupport::writeBytes(fx.dir.filePath(QStringLiteral("PRJ.TOP")), "[STRATI]\r\nNUM@=1\r\n");
    fx.form.ResetForFile(fx.pol, &fx.sections, &fx.grade);
    EXPECT_EQ(fx.items("Lista_strati_attivi"), QStringList({"TERRENO+"}));
    // The new file gives no scale, so the default 1000 returns and the 500 of the earlier settings
    // does not linger.
    EXPECT_DOUBLE_EQ(fx.form.Data().Settings().scaleX, 1000);
    EXPECT_EQ(fx.w<QLabel>("AvvisoStato")->text(), QStringLiteral("ATTENDERE"));
    EXPECT_FALSE(fx.w("pannello_basso")->isEnabled());
}

TEST(FormMODprofili, SectionProfilesKeepEveryDoubleSectionAndTheDesignProfilesTheGradeLine)
{
    // The key joins axis and layer name. The line has points at 0, 20 and 60, and only the last
    // has no section at its progressive.
    const QByteArray liv = "[Strada@PROGETTO]\r\nNUMERO=3\r\nPROG@1=0\r\nQUOTA@1=90\r\nPROG@2=20\r\nQUOTA@2=92\r\n"
                           "PROG@3=60\r\nQUOTA@3=92\r\n";
    TProfilesFixture fx(kTop, liv);
    fx.sections.add(QStringLiteral("S1"), 0, 100).levels[1] = 95;
    // Turns on the flag of the level just set for layer index 1. It must come before the next
    // add(), because back() has to be S1 still.
    fx.sections.sections.back().bits |= 2;
    fx.sections.add(QStringLiteral("S2"), 20, 101);
    // Sections sharing progressive 20 are kept by shifting each repeat by 0.00001: S2 stays at 20,
    // S2b goes to 20.00001 and S2c to 20.00002, in the order added.
    fx.sections.add(QStringLiteral("S2b"), 20, 102);
    fx.sections.add(QStringLiteral("S2c"), 20, 103);
    fx.sections.add(QStringLiteral("S3"), 40, 104);
    fx.prepare();
    // Guards the indexing of the per-layer vectors up to 2 further down.
    ASSERT_EQ(fx.form.Data().LayerCount(), 3);
    fx.form.show();
    FormDriver(&fx.form).click(QStringLiteral("BitBtn1"));
    ASSERT_TRUE(fx.handed);
    const THandedOver &h = *fx.handed;
    EXPECT_EQ(h.sectionProfiles[0], QStringLiteral("0.00000:100.000 20.00000:101.000 20.00001:102.000 20.00002:103.000 40.00000:104.000"));
    EXPECT_EQ(h.sectionProfiles[1], QStringLiteral("0.00000:95.000 20.00000:0.000- 20.00001:0.000- 20.00002:0.000- 40.00000:0.000-"));
    EXPECT_EQ(h.designProfiles[0], QString());
    // A section's point wins even when its level is not valid: at 20 the result is "0.000-", not
    // the grade line's 92. Only the point at 60, where no section lies, is taken over from the
    // grade line.
    EXPECT_EQ(h.designProfiles[1], QStringLiteral("0.00000:95.000 20.00000:0.000- 20.00001:0.000- 20.00002:0.000- 40.00000:0.000- "
                                                  "60.00000:92.000"))
        << "the sections win over the grade line at 0 and 20";
    EXPECT_EQ(h.designProfiles[2], QStringLiteral("0.00000:0.000- 20.00000:0.000- 20.00001:0.000- 20.00002:0.000- 40.00000:0.000-"));
    // Compares addresses: the sheet gets the grade editor's own lists, not a copy. The next check
    // shows that merging left them unchanged.
    EXPECT_EQ(h.input.gradeLines, &fx.grade.LayerProfiles());
    EXPECT_EQ(describe(*fx.grade.LayerProfiles()[1]), QStringLiteral("0.00000:90.000 20.00000:92.000 60.00000:92.000"));
}

TEST(FormMODprofili, DisegnaHandsTheChosenSectionsStyleAndLevelToTheSheet)
{
    TProfilesFixture fx;
    fx.addSections(12);
    testsupport::writeBytes(foundation::ProfileFromDtmFileName(fx.pol, QStringLiteral("Strada"), QStringLiteral("TERRENO")), "0,0\r\n");
    testsupport::writeBytes(foundation::ProfileFromDtmFileName(fx.pol, QStringLiteral("Strada"), QStringLiteral("BONIFICA")), "0,0\r\n");
    fx.prepare(2);
    fx.cad.Calls.clear();
    FormDriver drive(&fx.form);
    drive.setText(QStringLiteral("Edit1"), QStringLiteral("3"));
    drive.setText(QStringLiteral("Edit2"), QStringLiteral("9"));
    // Must come before the level is typed, because the field is disabled while the level is
    // automatic.
    drive.tick(QStringLiteral("checQuotaMinima"), false);
    drive.setText(QStringLiteral("editQuotaMinima"), QStringLiteral("97.5"));
    // Rows count from 0 and follow layer order, so row 1 is BONIFICA, the second layer with a
    // file.
    drive.tickItem(QStringLiteral("Lista_Profili_DTM"), 1);
    drive.click(QStringLiteral("BitBtn1"));
    ASSERT_EQ(fx.drawn, 1);
    const TProfileSheetInput &in = fx.handed->input;
    EXPECT_EQ(in.firstSection, 3);
    EXPECT_EQ(in.lastSection, 9);
    EXPECT_EQ(in.style, TProfileStyle::Network);
    EXPECT_FALSE(in.automaticDatum);
    EXPECT_DOUBLE_EQ(in.datum, 97.5);
    EXPECT_EQ(in.axis.name, QStringLiteral("Strada"));
    EXPECT_EQ(in.axis.kind, 2);
    EXPECT_EQ(in.layerNames, QStringList({"TERRENO", "PROGETTO", "BONIFICA"}));
    EXPECT_EQ(in.settings.layerDrawn, std::vector<bool>({true, false, true}));
    ASSERT_EQ(in.terrainItems.size(), 2u);
    EXPECT_EQ(in.terrainItems[0].layerName, QStringLiteral("TERRENO"));
    EXPECT_FALSE(in.terrainItems[0].ticked);
    EXPECT_EQ(in.terrainItems[1].layerName, QStringLiteral("BONIFICA"));
    EXPECT_TRUE(in.terrainItems[1].ticked);
    EXPECT_EQ(in.polFile, fx.pol);
    EXPECT_EQ(in.sections, &fx.sections);
    EXPECT_EQ(in.cad, &fx.cad);
    ASSERT_TRUE(in.progress);
    // The template the program ships, in its data folder.
    const QString prototype = foundation::ProgramDataFile(QStringLiteral(".DIS"));
    EXPECT_EQ(fx.cad.Calls, QStringList({QStringLiteral("Nuovo_disegno(\"%1\")").arg(prototype), "Zoom_ex()", "set_handle_Mouse(0, 0)",
                                         "set_mostra_nascondi_cursore_w(false)"}));
    EXPECT_FALSE(fx.form.isVisible());
    EXPECT_TRUE(fx.dialogs.allUsed());
}

// A last section beyond 32,767 is the section it says, not a wrapped negative number.
TEST(FormMODprofili, SectionNumbersAreReadWhole)
{
    TProfilesFixture fx("[STRATI]\r\nNUM@=1\r\n");
    // As a signed 16-bit number 40000 would become 40000 - 65536 = -25536. Progressives differ by
    // 1, so no section is shifted as a repeat.
    for (int i = 0; i < 40000; ++i)
        fx.sections.add(QString(), i, 100);
    fx.prepare();
    EXPECT_EQ(fx.w<QSpinBox>("Edit2")->value(), 40000);
    FormDriver drive(&fx.form);
    drive.setText(QStringLiteral("Edit2"), QStringLiteral("39999"));
    drive.click(QStringLiteral("BitBtn1"));
    ASSERT_EQ(fx.drawn, 1);
    EXPECT_EQ(fx.handed->input.firstSection, 1);
    EXPECT_EQ(fx.handed->input.lastSection, 39999);
}

TEST(FormMODprofili, WithoutLayersDisegnaDrawsNothing)
{
    TProfilesFixture fx("[STRATI]\r\nNUM@=0\r\n");
    fx.addSections(5);
    fx.prepare();
    EXPECT_EQ(fx.items("Lista_strati_attivi"), QStringList());
    EXPECT_EQ(fx.form.Data().LayerCount(), 0);
    EXPECT_TRUE(fx.w("pannello_basso")->isEnabled());
    fx.cad.Calls.clear();
    // With no layer the click still closes the dialog, but neither opens a new drawing, which
    // would replace the current one for nothing, nor calls the drawer.
    FormDriver(&fx.form).click(QStringLiteral("BitBtn1"));
    EXPECT_EQ(fx.drawn, 0);
    EXPECT_FALSE(fx.cad.Calls.contains(QStringLiteral("Zoom_ex()")));
    EXPECT_FALSE(fx.cad.Calls.join(u' ').contains(QStringLiteral("Nuovo_disegno")));
    EXPECT_FALSE(fx.form.isVisible());
}

TEST(FormMODprofili, AFailedPreparationIsReportedAndLeavesTheButtonsUsable)
{
    struct TBrokenSections : testsupport::TAxisSectionsDouble {
        void SectionProfilePoint(int, int, foundation::TSectionPoint &) const override { throw std::runtime_error("broken"); }
    } broken;
    // One section is enough to make the preparation ask for a profile point and so hit the
    // exception.
    broken.add(QStringLiteral("S1"), 0, 100);
    // Declared after the broken sections so that it is destroyed first: its dialog keeps a pointer
    // to them.
    TProfilesFixture fx;
    fx.form.ResetForFile(fx.pol, &broken, nullptr);
    // The message has to be announced before the call that shows it.
    fx.dialogs.expectMessage();
    fx.prepare();
    ASSERT_EQ(fx.dialogs.messages().size(), 1);
    EXPECT_EQ(fx.dialogs.messages()[0], QStringLiteral("Si è verificato un errore nella fase di preparazione dati"));
    EXPECT_TRUE(fx.w("pannello_basso")->isEnabled());

    // Without any neighbour the preparation still ends ready, with no section.
    fx.form.ResetForFile(fx.pol, nullptr, nullptr);
    fx.prepare();
    EXPECT_EQ(fx.w<QLabel>("AvvisoStato")->text(), QStringLiteral("PRONTO A ESEGUIRE DISEGNO"));
    EXPECT_EQ(fx.form.Data().SectionCount(), 0);
    // With no sections both fields fall to 0 instead of the usual 1 and count.
    EXPECT_EQ(fx.w<QSpinBox>("Edit1")->value(), 0);
    EXPECT_EQ(fx.w<QSpinBox>("Edit2")->value(), 0);
    EXPECT_TRUE(fx.w("pannello_basso")->isEnabled());
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(FormMODprofili, EsciHidesTheDialogAndGivesTheCursorBack)
{
    TProfilesFixture fx;
    fx.addSections(3);
    fx.prepare();
    fx.cad.Calls.clear();
    FormDriver(&fx.form).click(QStringLiteral("BitBtn2"));
    EXPECT_FALSE(fx.form.isVisible());
    EXPECT_EQ(fx.drawn, 0);
    // The same two closing calls as after a drawing, without a new drawing or a zoom before them.
    EXPECT_EQ(fx.cad.Calls, QStringList({"set_handle_Mouse(0, 0)", "set_mostra_nascondi_cursore_w(false)"}));
}

// The real sheet: one group named after the axis, drawn into a new drawing, with the dialog's
// progress bar over the sections drawn and the layers not drawn left out of the lists.
TEST(FormMODprofili, DisegnaDrawsTheSheetIntoANewDrawing)
{
    // False leaves the drawer unset, so the dialog uses the real sheet.
    TProfilesFixture fx(kTop, {}, false);
    fx.addSections(6);
    fx.prepare();
    fx.cad.Calls.clear();
    FormDriver drive(&fx.form);
    drive.setText(QStringLiteral("Edit1"), QStringLiteral("2"));
    drive.setText(QStringLiteral("Edit2"), QStringLiteral("5"));
    drive.click(QStringLiteral("BitBtn1"));
    const QStringList &calls = fx.cad.Calls;
    // Protects the fixed positions read below, at the start and the end of the log.
    ASSERT_GE(calls.size(), 8);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("Nuovo_disegno(")));
    EXPECT_EQ(calls[1], QStringLiteral("Non_aggiorna_foglio()"));
    EXPECT_EQ(calls[2], QStringLiteral("Nuovo_Blocco(\"Strada\", 0, 12, 0)"));
    // One group closed and one resume of the updates match the single opening and suspension at
    // the start of the log.
    EXPECT_EQ(calls.count(QStringLiteral("Fine_Blocco(0)")), 1);
    EXPECT_EQ(calls.count(QStringLiteral("Aggiorna_foglio()")), 1);
    EXPECT_EQ(calls.mid(calls.size() - 3), QStringList({"Zoom_ex()", "set_handle_Mouse(0, 0)", "set_mostra_nascondi_cursore_w(false)"}));
    // Sections 2 to 5 lie between 20 and 80: the ground line runs there only, on layer 13.
    const QStringList ground = calls.filter(QStringLiteral("traccia_retta")).filter(QStringLiteral(", 13, 0)"));
    // Section 2 is at 20 with level 102, section 3 at 40 with 103. At the default scale of 1000
    // the progressives come out as a tenth, 2.000 and 4.000, while the levels stay as they are.
    EXPECT_TRUE(ground.contains(QStringLiteral("traccia_retta(2.000, 102.000, 0.000, 4.000, 103.000, 0.000, 13, 0)")))
        << ground.join(u'\n').toStdString();
    // Section 1 lies at 0, so a ground line starting at x 0.000 would mean the chosen range was
    // ignored.
    EXPECT_TRUE(ground.filter(QStringLiteral("traccia_retta(0.000")).isEmpty()) << ground.join(u'\n').toStdString();
    // The bar runs over section numbers, from the first to the last one drawn, not from 0 to a
    // count.
    EXPECT_EQ(fx.w<QProgressBar>("Avanzamento_punti")->minimum(), 2);
    EXPECT_EQ(fx.w<QProgressBar>("Avanzamento_punti")->maximum(), 5);
    // Drawing changes the dialog's own data: three layers before, two after. Layer indexes taken
    // before the click no longer fit afterwards.
    EXPECT_EQ(fx.form.Data().LayerCount(), 2) << "the unticked layer was left out of the drawing";
    EXPECT_FALSE(fx.form.isVisible());
}
