/*
 * Checks that FormDriver works a form by way of its focus, keys and clicks, finding the controls
 * by object name. A test builds a fresh TPanel, hands it to a driver and reads the outcome back
 * from the widgets or from the fields filled by the panel's signal handlers. The last test turns
 * this round: there the driver has to fail, and to say which control was at fault.
 */
#include "support/gui/formdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using testsupport::ELookupFailed;
using testsupport::FormDriver;

namespace {

// A form with one control of each kind the driver handles. The children belong to the panel
// through Qt's parent link, so the plain pointers hold as long as the panel does.
struct TPanel : QWidget {
    TPanel()
    {
        setObjectName(QStringLiteral("Pannello"));
        auto *layout = new QVBoxLayout(this);
        // The order of creation is also the Tab order: Primo, Secondo, then the check box.
        for (const char *name : {"Primo", "Secondo"}) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            layout->addWidget(e);
        }
        box = new QCheckBox(QStringLiteral("Disegna"), this);
        box->setObjectName(QStringLiteral("Disegna"));
        combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("Tipo"));
        combo->addItems({QStringLiteral("Strada"), QStringLiteral("Fogna"), QStringLiteral("Canale")});
        grid = new QTableWidget(3, 2, this);
        grid->setObjectName(QStringLiteral("Griglia"));
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("Lista"));
        for (const char *t : {"A", "B"}) {
            auto *item = new QListWidgetItem(QString::fromLatin1(t), list);
            item->setCheckState(Qt::Unchecked);
        }
        for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(combo), static_cast<QWidget *>(grid),
                           static_cast<QWidget *>(list)})
            layout->addWidget(w);
        resize(300, 500);
        // Qt sends activated for a user's choice, not for setCurrentIndex, so the list shows that
        // the box was really operated.
        QObject::connect(combo, &QComboBox::activated, [this](int i) { activated.append(i); });
        // The signal gives the row first; the point keeps the column as x and the row as y.
        QObject::connect(grid, &QTableWidget::cellClicked, [this](int r, int c) { clicked = {c, r}; });
    }
    QCheckBox *box;
    QComboBox *combo;
    QTableWidget *grid;
    QListWidget *list;
    QList<int> activated;
    QPoint clicked{-1, -1};
};

} // namespace

TEST(FormDriver, KeysGoToTheWidgetThatHasTheFocus)
{
    TPanel panel;
    FormDriver driver(&panel);
    driver.setText(QStringLiteral("Secondo"), QStringLiteral("12.5"));
    EXPECT_EQ(driver.focused()->objectName(), QStringLiteral("Secondo"));
    driver.typeKeys(QStringLiteral("0"));
    // Tab moves on to the check box, so the x typed next reaches neither text field.
    driver.pressKey(Qt::Key_Tab);
    driver.typeKeys(QStringLiteral("x"));
    EXPECT_EQ(driver.text(QStringLiteral("Primo")), QString());
    EXPECT_EQ(driver.text(QStringLiteral("Secondo")), QStringLiteral("12.50"));
    // setText replaces what was there.
    driver.setText(QStringLiteral("Secondo"), QStringLiteral("7"));
    EXPECT_EQ(driver.text(QStringLiteral("Secondo")), QStringLiteral("7"));
    driver.setText(QStringLiteral("Secondo"), QString());
    EXPECT_EQ(driver.text(QStringLiteral("Secondo")), QString());
}

TEST(FormDriver, TicksChoosesAndPicksThroughTheWidgets)
{
    TPanel panel;
    FormDriver driver(&panel);
    driver.tick(QStringLiteral("Disegna"));
    EXPECT_TRUE(panel.box->isChecked());
    driver.tick(QStringLiteral("Disegna"), false);
    EXPECT_FALSE(panel.box->isChecked());
    driver.chooseItem(QStringLiteral("Tipo"), QStringLiteral("Canale"));
    EXPECT_EQ(panel.combo->currentIndex(), 2);
    // The box starts at entry 0, and both entries on the way to Canale were activated: 1, then 2.
    EXPECT_EQ(panel.activated, (QList<int>{1, 2}));
    // The column comes before the row here: column 1, row 2.
    driver.pickCell(QStringLiteral("Griglia"), 1, 2);
    EXPECT_EQ(panel.clicked, QPoint(1, 2));
    EXPECT_EQ(panel.grid->currentRow(), 2);
    driver.tickItem(QStringLiteral("Lista"), 1);
    EXPECT_EQ(panel.list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(panel.list->item(0)->checkState(), Qt::Unchecked);
}

TEST(FormDriver, AMissingOrWrongControlFailsWithItsName)
{
    TPanel panel;
    FormDriver driver(&panel);
    // The inner check needs the exception and the outer one a single reported failure holding the
    // name, so the driver must do both.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(driver.click(QStringLiteral("Manca")), ELookupFailed), "\"Manca\"");
    // Primo exists but is a text field, which cannot be ticked.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(driver.tick(QStringLiteral("Primo")), ELookupFailed), "\"Primo\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(driver.chooseItem(QStringLiteral("Tipo"), QStringLiteral("Ponte")), ELookupFailed),
                            "Ponte");
    // The grid has two columns, so column 5 is out of range while row 0 is not.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(driver.pickCell(QStringLiteral("Griglia"), 5, 0), ELookupFailed), "Griglia");
}
