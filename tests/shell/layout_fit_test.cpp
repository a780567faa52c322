// Every window of the main program, and every tab of it, fits a 1280x800 screen: no visible
// control lies outside its parent, no text is cut in its label, button, check box or group
// title, and no grid column is narrower than what it shows. The windows are opened as a user
// opens them (every menu item and tool button with a project open); the program's own dialogs
// are looked at while they are up and then cancelled, and every question is answered No.
#include "alignment/forms/Dialogo_Attributi.h"
#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormMODLIV.h"
#include "alignment/forms/FormMODprofili.h"
#include "alignment/forms/FormVertici.h"
#include "alignment/forms/d_OpzioniPlanimetria.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/d_input_reale.h"
#include "sections/forms/DialogoCopiaQuote.h"
#include "sections/forms/DialogoCopiaSez.h"
#include "sections/forms/DialogoGradonature.h"
#include "sections/forms/FormMODSEZ.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/d_TrovaFile.h"
#include "survey/forms/FORM_TRASLA_RUOTA.h"
#include "survey/forms/d_Cassini_Gauss.h"
#include "survey/forms/d_InputGeodetico.h"
#include "survey/forms/d_ProprietaCoord.h"
#include "survey/forms/d_Superficie_piana.h"
#include "survey/forms/d_TipiWild.h"
#include "survey/forms/d_filtro_DXF.h"
#include "survey/forms/d_filtro_TXT.h"
#include "survey/forms/d_input_tacheometro.h"
#include "survey/forms/d_intersez_Hansen.h"
#include "survey/forms/d_intersez_Snellius.h"
#include "survey/forms/d_intersez_avanti.h"
#include "survey/forms/d_porte.h"
#include "survey/forms/d_registratori.h"
#include "survey/forms/d_scelta_STAZ_ORIG.h"
#include "survey/forms/form_battute.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/widgets/dialogs.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/RecordingKelvast.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace shell;

namespace {

const QSize kScreen(1280, 800);

// The path of a control in its window, for the report.
QString pathOf(const QWidget *w)
{
    QStringList parts;
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return parts.join(u'/');
}

// Inner parts of composite controls and contents that scroll: their places are the control's
// own business.
bool insideComposite(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p)
            || qobject_cast<const QToolBar *>(p) || qobject_cast<const QMenuBar *>(p) || qobject_cast<const QStatusBar *>(p)
            || qobject_cast<const QMdiArea *>(p) || qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

QString plainText(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    out.remove(u'&');
    out.replace(u'\x01', u'&');
    return out;
}

int widestLine(const QFontMetrics &fm, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

struct TLayoutCheck {
    QStringList findings;
    QSet<QString> seen; // one report per finding, however often its window is opened
    QSet<QString> windows; // the windows looked at

    void report(const QString &what)
    {
        if (!seen.contains(what)) {
            seen.insert(what);
            findings << what;
        }
    }

    void controls(QWidget *window)
    {
        const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                             : window->objectName();
        windows.insert(name);
        if (window->width() > kScreen.width() || window->height() > kScreen.height())
            report(QStringLiteral("%1: %2x%3, larger than the screen").arg(name).arg(window->width()).arg(window->height()));
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isWindow() || !w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_"))
                || insideComposite(w, window))
                continue;
            if (!w->window() || w->window() != window)
                continue;
            const QWidget *parent = w->parentWidget();
            if (parent && !parent->rect().contains(w->geometry()) && !comesIntoViewWithItsColumn(w))
                report(QStringLiteral("%1: outside its parent (%2,%3 %4x%5 in %6x%7)")
                           .arg(pathOf(w))
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(parent->width())
                           .arg(parent->height()));
            overlap(w, window);
            text(w);
            if (auto *table = qobject_cast<QTableView *>(w))
                columns(table);
        }
    }

    // A panel field kept under a grid column lies outside its panel while the column is
    // scrolled out of the grid's sight; scrolled to, both come into view.
    static bool comesIntoViewWithItsColumn(QWidget *w)
    {
        auto *grid = qobject_cast<QTableView *>(w->parentWidget()->property("alignedToGrid").value<QObject *>());
        if (!grid)
            return false;
        // The grid's horizontal scroll bar through its range, in at most 64 steps.
        QScrollBar *bar = grid->horizontalScrollBar();
        const int before = bar->value();
        const int step = std::max(1, (bar->maximum() - bar->minimum()) / 64);
        bool inside = false;
        for (int v = bar->minimum(); !inside && v <= bar->maximum(); v += step) {
            bar->setValue(v);
            QCoreApplication::processEvents();
            inside = w->parentWidget()->rect().contains(w->geometry());
        }
        bar->setValue(before);
        QCoreApplication::processEvents();
        return inside;
    }

    // A control drawn over a sibling hides it (a preview lying on a page's fields).
    void overlap(QWidget *w, QWidget *window)
    {
        const QWidget *parent = w->parentWidget();
        if (!parent || qobject_cast<const QStackedWidget *>(parent))
            return;
        for (QObject *o : parent->children()) {
            auto *other = qobject_cast<QWidget *>(o);
            if (!other || other == w || other->isWindow() || !other->isVisibleTo(window)
                || other->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // Each pair once, the later sibling (drawn on top) named first.
            if (parent->children().indexOf(other) > parent->children().indexOf(w))
                continue;
            const QRect common = w->geometry().intersected(other->geometry());
            if (common.width() > 2 && common.height() > 2)
                report(QStringLiteral("%1: lies over %2").arg(pathOf(w), other->objectName()));
        }
    }

    // The text a control shows, against the room it has.
    void text(QWidget *w)
    {
        const QFontMetrics fm(w->font());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()
                || (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())))
                return;
            // A label shows its mnemonic marks only while it has no buddy.
            const QString shown = label->buddy() ? plainText(label->text()) : label->text();
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
            if (widestLine(fm, shown) > room)
                report(QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(pathOf(w), shown).arg(widestLine(fm, shown)).arg(room));
            return;
        }
        if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (box->title().isEmpty())
                return;
            const int need = fm.horizontalAdvance(plainText(box->title())) + (box->isCheckable() ? 20 : 0) + 8;
            if (need > box->width())
                report(QStringLiteral("%1: title \"%2\" needs %3 px, has %4").arg(pathOf(w), box->title()).arg(need).arg(box->width()));
            return;
        }
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || button->text().isEmpty() || qobject_cast<QToolButton *>(w))
            return;
        const QString shown = plainText(button->text());
        int need = widestLine(fm, shown);
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        // The room the style leaves the text inside the control's frame and indicator.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QStyle::SubElement contents = qobject_cast<QCheckBox *>(w)      ? QStyle::SE_CheckBoxContents
                                            : qobject_cast<QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                                              : QStyle::SE_PushButtonContents;
        const int room = button->style()->subElementRect(contents, &option, button).width();
        if (need > room)
            report(QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(pathOf(w), shown).arg(need).arg(room));
    }

    // Every shown column as wide as its heading and its texts.
    void columns(QTableView *table)
    {
        const QAbstractItemModel *model = table->model();
        if (!model)
            return;
        const QFontMetrics cells(table->font());
        const QFontMetrics headings(table->horizontalHeader()->font());
        const int rows = std::min(model->rowCount(), 500);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table->isColumnHidden(c) || table->columnWidth(c) <= 0)
                continue;
            int need = table->horizontalHeader()->isVisible()
                           ? headings.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) : 0;
            for (int r = 0; r < rows; ++r)
                need = std::max(need, cells.horizontalAdvance(model->data(model->index(r, c)).toString()));
            need += 6; // the cell's margins
            if (need > table->columnWidth(c))
                report(QStringLiteral("%1: column %2 needs %3 px, has %4").arg(pathOf(table)).arg(c).arg(need).arg(table->columnWidth(c)));
        }
    }

    // The window as it opens, then each page of each tab widget in turn, the tabs within a page
    // too.
    void window(QWidget *window)
    {
        QCoreApplication::processEvents();
        controls(window);
        tabPages(window, window);
    }

    void tabPages(QWidget *window, QWidget *scope)
    {
        for (QTabWidget *tabs : scope->findChildren<QTabWidget *>()) {
            // The outermost tab widgets of the scope; the inner ones come with their page.
            bool inner = false;
            for (QWidget *p = tabs->parentWidget(); p && p != scope; p = p->parentWidget())
                inner = inner || qobject_cast<QTabWidget *>(p);
            if (inner || !tabs->isVisibleTo(window))
                continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                controls(window);
                tabPages(window, tabs->widget(i));
            }
            tabs->setCurrentIndex(current);
        }
    }
};

// The shell's fixture with every dialog answered by the layout check.
struct TLayoutFixture : shelltest::TShellFixture {
    platform::dialogs::Provider savedProvider;
    TLayoutCheck check;
    QString newProject;
    bool lookAtForms = true; // the program's dialogs are checked while they are up

    TLayoutFixture()
    {
        savedProvider = platform::dialogs::setProvider([this](const platform::dialogs::Request &r) { return answer(r); });
    }
    ~TLayoutFixture() { platform::dialogs::setProvider(savedProvider); }

    // The program's dialogs are looked at and cancelled; questions get No (or the only button);
    // file dialogs give the new project's name once, then nothing.
    platform::dialogs::Answer answer(const platform::dialogs::Request &r)
    {
        using platform::dialogs::Kind;
        platform::dialogs::Answer a;
        switch (r.kind) {
        case Kind::Form:
            if (r.dialog && lookAtForms) {
                r.dialog->show();
                check.window(r.dialog);
                r.dialog->hide();
            }
            break;
        case Kind::Message:
            a.accepted = true;
            a.button = (r.buttons & platform::dialogs::No)       ? platform::dialogs::No
                       : (r.buttons & platform::dialogs::Cancel) ? platform::dialogs::Cancel
                                                                 : platform::dialogs::Ok;
            break;
        case Kind::SaveFile:
            if (!newProject.isEmpty()) {
                a.accepted = true;
                a.text = newProject;
                newProject.clear();
            }
            break;
        default:
            break;
        }
        return a;
    }
};

// Items that leave the program, switch its language for good, or reach outside it.
bool leftOut(const QAction *a)
{
    static const QSet<QString> names = {"menu_esci", "chiudi", "ToolChiudi", "Italiano1", "English1", "Francais1",
                                        "Espanol1", "Tedesco1", "Albanese1", "Portoghese1", "Greco1",
                                        "Stringmanipulation1", "RunLumbra1", "NRPOnLine1", "ToolButton40",
                                        "Menu_Guida", "ToolHelp", "Nuovo2", "toolnuovo"};
    return names.contains(a->objectName()) || a->property("recentProject").toBool();
}

} // namespace

TEST(LayoutFit, EveryWindowAndTabFitsTheScreenAndItsTexts)
{
    TLayoutFixture fx;
    Tmainform w;
    w.resize(kScreen);
    w.show();
    w.FirstIdle();
    fx.newProject = fx.work.filePath(QStringLiteral("strada"));
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());
    fx.check.window(&w);

    // A modal window opened past the dialog seam would wait for a user: it is looked at and
    // closed instead.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&fx] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            fx.check.window(modal);
            modal->close();
        }
    });
    watchdog.start(500);

    int opened = 0;
    QList<QAction *> items;
    for (QAction *a : w.findChildren<QAction *>())
        if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() && !leftOut(a))
            items << a;
    for (QAction *a : items) {
        if (!a->isEnabled())
            continue;
        a->trigger();
        QCoreApplication::processEvents();
        // Windows the item left open (editors and their tool windows).
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == &w || !top->isVisible() || qobject_cast<QMenu *>(top))
                continue;
            ++opened;
            fx.check.window(top);
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible() && !qobject_cast<QMenu *>(top))
                top->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.ProjectOpen()) << a->objectName().toStdString();
    }
    EXPECT_GT(opened, 10);

    // Windows an empty project does not open (they want an axis, sections, readings, a
    // recorder): made as their commands make them, shown at their own size.
    const std::vector<std::function<QWidget *()>> makers = {
        [] { return new alignment::TDialogo_Attributi; }, [] { return new alignment::TFormMODCIGLI; },
        [] { return new alignment::TFormMODLIV; }, [] { return new alignment::TFormMODprofili; },
        [] { return new alignment::TFormVertici; }, [] { return new alignment::TDialogoOpzioniPlanimetria; },
        [] { return new sections::TDialogo_Copia_Quote; }, [] { return new sections::TDialogo_copia_sez; },
        [] { return new sections::TDialogoGrdonatureSezioni; }, [] { return new sections::TFormMODSEZ; },
        [] { return new survey::TFormRuotaTrasla; }, [] { return new survey::TDialogoCassiniGauss; },
        [] { return new survey::TDialogoInGeodet; }, [] { return new survey::TDialogoProprietaCoord; },
        [] { return new survey::TDialogo_Superficie_Piana; }, [] { return new survey::TDialogoTipoWild; },
        [] { return new survey::TDialogoFiltroDXF; }, [] { return new survey::Td_filtroTXT; },
        [] { return new survey::Tdialogo_tacheo; }, [] { return new survey::Tdialogo_intesez_HANSEN; },
        [] { return new survey::Tdialogo_intesez_Snellius; }, [] { return new survey::Tdialogo_intesez_avanti; },
        [] { return new survey::Tdialogo_porte; }, [] { return new survey::Tdialogo_rec; },
        [] { return new survey::Tdialogo_scelta_stazione; }, [] { return new survey::TFormBattute; },
        [] { return new shell::TDialogoTraccDisegni; }, [] { return new shell::TDialogoTrovaFile; },
        [] { return new foundation::TForm_Messaggi; }, [] { return new foundation::Tdlg_input_reale; }};
    for (const auto &make : makers) {
        std::unique_ptr<QWidget> window(make());
        window->show();
        fx.check.window(window.get());
        window->hide();
    }
    EXPECT_TRUE(fx.check.findings.isEmpty()) << fx.check.findings.join(u'\n').toStdString();
    QApplication::closeAllWindows();
}

// Under a window manager (the test runs only on an X screen, see tests/CMakeLists.txt): every
// window a menu item or tool button leaves open lies below the main window's menu and tool bars,
// title bar included, so the menus stay within reach.
TEST(EditorPlacement, EveryEditorOpensBelowTheMenuAndToolBars)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X screen with a window manager";
    TLayoutFixture fx;
    fx.lookAtForms = false;
    Tmainform w;
    w.resize(kScreen);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.FirstIdle();
    fx.newProject = fx.work.filePath(QStringLiteral("strada"));
    w.findChild<QAction *>(QStringLiteral("Nuovo2"))->trigger();
    ASSERT_TRUE(w.ProjectOpen());

    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchdog.start(500);

    QStringList over;
    int opened = 0;
    for (QAction *a : w.findChildren<QAction *>()) {
        if (a->isSeparator() || a->menu() || a->objectName().isEmpty() || leftOut(a) || !a->isEnabled())
            continue;
        a->trigger();
        QCoreApplication::processEvents();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The text window lives minimised; closing it minimises it again.
            if (top == &w || !top->isVisible() || top->isMinimized() || qobject_cast<QMenu *>(top)
                || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                continue;
            ++opened;
            // Mapped, framed and placed by the manager: the frame stops moving.
            (void)QTest::qWaitForWindowExposed(top, 1000);
            QRect frame;
            for (int i = 0; i < 25 && frame != top->frameGeometry(); ++i) {
                frame = top->frameGeometry();
                QTest::qWait(20);
            }
            const int below = w.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
            if (top->frameGeometry().top() < below)
                over << QStringLiteral("%1 (from %2): top %3, bars end at %4")
                            .arg(top->objectName(), a->objectName())
                            .arg(top->frameGeometry().top())
                            .arg(below);
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible() && !qobject_cast<QMenu *>(top))
                top->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.ProjectOpen()) << a->objectName().toStdString();
    }
    EXPECT_GT(opened, 10);
    EXPECT_TRUE(over.isEmpty()) << over.join(u'\n').toStdString();
    QApplication::closeAllWindows();
}

TEST(ToolIcons, EveryToolButtonOfTheMainWindowShowsAThemedIcon)
{
    TLayoutFixture fx;
    Tmainform w;
    QStringList badges;
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty() && a->icon().name().isEmpty())
                badges << a->objectName();
    EXPECT_TRUE(badges.isEmpty()) << badges.join(u' ').toStdString();
}
