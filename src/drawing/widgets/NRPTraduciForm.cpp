// Translating windows through the translation client.
#include "drawing/widgets/NRPTraduciForm.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace drawing {

namespace {

// "drawing::TDialogo" gives "TDialogo". The name comes from the meta-object, so a class without
// Q_OBJECT answers with the nearest base class that has it.
QString shortClassName(const QObject *o)
{
    const QString name = QString::fromLatin1(o->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// Direct children only: a box whose radio buttons sit in an inner container counts as an ordinary
// group box, and those buttons as components of their own.
QList<QRadioButton *> radioItems(const QGroupBox *box)
{
    return box->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

bool isRadioGroup(const QObject *o)
{
    const auto *box = qobject_cast<const QGroupBox *>(o);
    return box && !radioItems(box).isEmpty();
}

// The tab widget whose page this is (a page sits in the tab widget's own stacked widget).
QTabWidget *tabWidgetOfPage(const QWidget *w)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. The indexOf test then rules out a widget that is not one of its pages.
    auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
    if (!stack)
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    if (!tabs || tabs->indexOf(const_cast<QWidget *>(w)) < 0)
        return nullptr;
    return tabs;
}

// Tells whether an object's own texts are handled; descendInto decides separately about its
// children. A scroll area's viewport or a tab widget's inner stack, both named "qt_...", is left
// out here, yet the walk still goes through it to the widgets inside.
bool isListedComponent(const QObject *o)
{
    if (o->objectName().startsWith(QStringLiteral("qt_")))
        return false;
    if (const auto *action = qobject_cast<const QAction *>(o)) {
        // A menu's own action is the menu's caption: the QMenu stands for it.
        const QMenu *menu = action->menu<QMenu *>();
        return !(menu && action->parent() == menu);
    }
    const auto *w = qobject_cast<const QWidget *>(o);
    if (!w)
        return false;
    // A QMenu is itself a popup window, so it needs this exception or menus would be dropped
    // together with child dialogs.
    if (w->isWindow() && !qobject_cast<const QMenu *>(w))
        return false;
    // Such a button takes its text and tip from its default action and has none of its own to
    // translate.
    if (const auto *tb = qobject_cast<const QToolButton *>(w); tb && tb->defaultAction())
        return false;
    // The radio buttons of a group are handled with their box, at the end of applyClassSteps;
    // listing them too would translate them twice.
    if (qobject_cast<const QRadioButton *>(w) && isRadioGroup(w->parent()))
        return false;
    return true;
}

bool descendInto(const QObject *o)
{
    const auto *w = qobject_cast<const QWidget *>(o);
    if (!w)
        return false;
    if (w->isWindow() && !qobject_cast<const QMenu *>(w))
        return false; // another window: translated on its own
    // These classes may have inner children of their own, such as the line edit of an editable
    // combo box, which holds what the user types and not a caption.
    if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) || qobject_cast<const QTabBar *>(w)
        || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QProgressBar *>(w))
        return false;
    if (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w) && !qobject_cast<const QMdiArea *>(w))
        return false; // list, table, tree and text views: their parts are their own
    return true;
}

// Appends parents before their children, without clearing `out`. Callers finish the list before
// they change a text, so the walk does not run over child lists while widgets react to new
// captions.
void ownedComponents(const QObject *parent, QList<QObject *> &out)
{
    for (QObject *child : parent->children()) {
        if (isListedComponent(child))
            out.append(child);
        if (descendInto(child))
            ownedComponents(child, out);
    }
}

// Concerns captions and items only: both callers deal with the hint before they ask, so a skipped
// component still has its tip registered or translated.
bool skipped(const QObject *component, const QWidget *owner)
{
    const QString name = component->objectName();
    if ((name == QLatin1String("Edit_INPUT") || name == QLatin1String("listalayer"))
        && owner->objectName() == QLatin1String("Formcad"))
        return true;
    return name == QLatin1String("Lista_tipo_strade") && shortClassName(owner) == QLatin1String("TDialogo_Attributi");
}

// The cast holds because isListedComponent lets through nothing but actions and widgets.
QString hintOf(const QObject *o)
{
    if (const auto *w = qobject_cast<const QWidget *>(o))
        return w->toolTip();
    return static_cast<const QAction *>(o)->toolTip();
}

// An action with no tip of its own answers hintOf with a tip made from its text, so translating
// the hint gives it an explicit tip that no longer follows later changes of the text.
void setHint(QObject *o, const QString &text)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setToolTip(text);
    else
        static_cast<QAction *>(o)->setToolTip(text);
}

// One pass over a component's caption and items, in the walk's order of class tests. Each
// text is handed to `caption` (which answers the text to put back), items to `item` likewise;
// `always` tells the bitmap and speed button steps to take empty captions too (the collecting
// walk registers them).
struct TTextSteps {
    // Serves captions and items alike; whatever it returns is written back to the component.
    std::function<QString(const QString &)> text;
    bool emptyButtonCaptions = false;
};

// The tests do not exclude one another: an object goes through each step that fits it. A plain
// group box used as a tab page gets both its title and its tab's caption handled.
void applyClassSteps(QObject *o, const TTextSteps &s)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (auto *bar = qobject_cast<QToolBar *>(o))
        bar->setWindowTitle(s.text(bar->windowTitle()));
    if (auto *box = qobject_cast<QGroupBox *>(o); box && !isRadioGroup(box))
        box->setTitle(s.text(box->title()));
    if (auto *push = qobject_cast<QPushButton *>(o))
        push->setText(s.text(push->text()));
    if (auto *push = qobject_cast<QPushButton *>(o); push && !push->icon().isNull()
        && (s.emptyButtonCaptions || !push->text().isEmpty()))
        push->setText(s.text(push->text()));
    if (auto *speed = qobject_cast<QToolButton *>(o); speed && (s.emptyButtonCaptions || !speed->text().isEmpty()))
        speed->setText(s.text(speed->text()));
    if (auto *label = qobject_cast<QLabel *>(o))
        label->setText(s.text(label->text()));
    if (auto *action = qobject_cast<QAction *>(o))
        action->setText(s.text(action->text()));
    if (auto *menu = qobject_cast<QMenu *>(o))
        menu->setTitle(s.text(menu->title()));
    if (w) {
        // The caption belongs to the tab widget, not to the page, and the walk does not enter the
        // tab bar, so it is handled when the page itself comes up.
        if (QTabWidget *tabs = tabWidgetOfPage(w)) {
            const int index = tabs->indexOf(w);
            tabs->setTabText(index, s.text(tabs->tabText(index)));
        }
    }
    if (auto *check = qobject_cast<QCheckBox *>(o))
        check->setText(s.text(check->text()));
    if (auto *combo = qobject_cast<QComboBox *>(o)) {
        // The selection is kept by index, since the item texts may change while their order does
        // not.
        const int selected = combo->currentIndex();
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, s.text(combo->itemText(i)));
        combo->setCurrentIndex(selected);
    }
    if (auto *list = qobject_cast<QListWidget *>(o)) {
        // One row with a check state marks the list as a set of options with captions. Other
        // lists, and empty ones, are left alone as data.
        bool checkable = false;
        for (int i = 0; i < list->count() && !checkable; ++i)
            checkable = list->item(i)->data(Qt::CheckStateRole).isValid(); // shows a check box
        if (checkable) {
            const int selected = list->currentRow();
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setText(s.text(list->item(i)->text()));
            list->setCurrentRow(selected);
        }
    }
    // Unlike an ordinary box, an empty title is not passed on here, even while collecting.
    if (auto *box = qobject_cast<QGroupBox *>(o); box && isRadioGroup(box)) {
        if (!box->title().isEmpty())
            box->setTitle(s.text(box->title()));
        const QList<QRadioButton *> items = radioItems(box);
        QRadioButton *checked = nullptr;
        for (QRadioButton *r : items)
            if (r->isChecked())
                checked = r;
        for (QRadioButton *r : items)
            r->setText(s.text(r->text()));
        if (checked)
            checked->setChecked(true);
    }
}

// Registers what TranslateForm would look up, with a key that tells where the text stands: a
// QLabel named lblNome on a TDialogo gives "TDialogo.QLabel.lblNome". For the window's own title
// the class name stands in both places.
void collectForm(QWidget *control)
{
    const QString ownerClass = shortClassName(control);
    if (control->isWindow())
        TranslatorRegister(control->windowTitle(), ownerClass + u'.' + ownerClass + u'.' + control->objectName());
    QList<QObject *> components;
    ownedComponents(control, components);
    for (QObject *c : components) {
        // The lambda below holds this key by reference, which works because applyClassSteps calls
        // it before returning and does not keep it.
        const QString key = ownerClass + u'.' + shortClassName(c) + u'.' + c->objectName();
        TranslatorRegister(hintOf(c), key);
        if (skipped(c, control))
            continue;
        // The steps put back what they are given: nothing changes while collecting.
        applyClassSteps(c, {[&key](const QString &t) {
                                TranslatorRegister(t, key);
                                return t;
                            },
                            true});
    }
}

} // namespace

// Does nothing without a control or a bound translator. Collecting comes before the language test,
// so texts are gathered in Italian too and the window is not translated in that mode. The Italian
// originals are not kept: after one pass, a second looks up the translated texts.
void TranslateForm(QWidget *control)
{
    if (!control || !TranslatorBound())
        return;
    if (TranslatorCollecting()) {
        collectForm(control);
        return;
    }
    const QString language = TranslatorLanguage();
    if (language.isEmpty() || language == QLatin1String("ITA"))
        return;
    // A panel embedded in another window has no title bar, so its title is left alone.
    if (control->isWindow())
        control->setWindowTitle(TranslateText(control->windowTitle()));
    QList<QObject *> components;
    ownedComponents(control, components);
    const TTextSteps translate{[](const QString &t) { return TranslateText(t); }, false};
    for (QObject *c : components) {
        // The hint is read before the caption changes, because an action without a tip derives it
        // from its text, and the lookup needs the Italian one.
        setHint(c, TranslateText(hintOf(c)));
        if (skipped(c, control))
            continue;
        applyClassSteps(c, translate);
    }
}

// Open windows are not translated again, hence the request to restart.
void SetTranslatorLanguage(const QString &code)
{
    TranslatorSetLanguageCode(code);
    platform::dialogs::messageBox(nullptr, QStringLiteral("Please  RESTART this Application "), QString(),
                                  platform::dialogs::Icon::Warning, platform::dialogs::Ok);
}

// Blanks and case do not matter: " eng " gives "en". A code missing from the table falls back to
// "it".
QString QtLocaleOfLanguage(const QString &languageCode)
{
    static const char *const kLocales[][2] = {{"ITA", "it"}, {"ENG", "en"}, {"FRA", "fr"}, {"ESP", "es"},
                                              {"TED", "de"}, {"ALB", "sq"}, {"POR", "pt"}, {"GRE", "el"}};
    const QString code = languageCode.trimmed().toUpper();
    for (const auto &entry : kLocales)
        if (code == QLatin1String(entry[0]))
            return QString::fromLatin1(entry[1]);
    return QStringLiteral("it");
}

// Needs the application object to exist. True for English means that no translator is needed;
// false means the Qt texts could not be loaded, and as the previous translator is already gone,
// Qt's own texts then appear in English.
bool InstallQtTranslations(const QString &languageCode)
{
    // One translator for the whole application, owned by it; a new language replaces the old.
    static QPointer<QTranslator> installed;
    // The QPointer turns null by itself if the application, as parent, has deleted the translator,
    // so it is not deleted twice.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString name = QtLocaleOfLanguage(languageCode);
    // Qt's texts are English as written.
    if (name == QLatin1String("en"))
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QLocale locale(name);
    // qtbase holds the texts of every widget and dialog of Qt itself.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // For "it" this looks for a file such as qtbase_it.qm in Qt's translations folder.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

// Lets Qt's translation calls use the dictionary. Context, disambiguation and plural count are
// ignored, so the same source text gets the same translation wherever it is used.
QString TNRPQtTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText || !*sourceText)
        return QString();
    const QString source = QString::fromUtf8(sourceText);
    // Qt calls this from inside its own code, which is not made to pass exceptions on; a failed
    // lookup therefore leaves the text untranslated.
    try {
        const QString translated = TranslateText(source);
        // A null answer tells Qt to keep the source text.
        return translated == source ? QString() : translated;
    } catch (...) {
        return QString();
    }
}

} // namespace drawing
