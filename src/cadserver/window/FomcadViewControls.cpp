// The view and display controls of the CAD window: the fixed views and the free axonometric view
// of the view bar, the view plane through three points (for the user and for the client), the
// colour and user-option drop-downs, the measuring switches and key pad, help and about, and the
// buttons of tools this build does not carry yet (raster, scanner, navigator, structural
// exchange), which say so.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

namespace kelvast {

using drawing::ClientCallbacks;
using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

// A fixed view: its button, the label printed (a word translated, then a suffix kept as it
// is), the turns about X, Y and Z in degrees, and the orbit angles the mouse orbit starts from.
struct TFixedView {
    const char *button;
    const char *label;
    const char *suffix;
    double angleX, angleY, angleZ;
    int32_t elevation, azimuth;
};

constexpr TFixedView kFixedViews[] = {
    {"VistaXYbut", "Vista in pianta XY", "", 0, 0, 0, 89, 90},
    {"VistaXZbut", "Vista prospetto XZ", "", -90, 0, 0, 0, -90},
    {"VistaYZbut", "Vista prospetto YZ", "", -90, 0, -90, 89, 0},
    {"vistaxyz", "Vista Assonometrica", " XYZ", -60, 0, -135, 30, 45},
    {"vistaxyz1", "Vista Assonometrica", " -X-Y Z", -60, 0, 45, 30, -135},
    {"vistaxyz2", "Vista Assonometrica", " X-Y Z", -60, 0, -45, 30, -45},
    {"vistaxyz3", "Vista Assonometrica", " -X Y Z", -60, 0, 135, 30, 135},
};

QString ucsPrompt(const char *word)
{
    return TranslateText(QString::fromLatin1(word)) + QStringLiteral(" :");
}

} // namespace

void TFormcad::bindViewControls()
{
    for (const TFixedView &v : kFixedViews) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(v.button));
        connectHandler(button, &QToolButton::clicked, this, [this, button] { VistaXYbutClick(button); });
    }
    connectHandler(ui->VistaAssonbut, &QToolButton::clicked, this, &TFormcad::VistaAssonbutClick);
    for (QSpinBox *spin : {ui->SpinRx, ui->SpinRy, ui->SpinRz})
        connectHandler(spin, &QSpinBox::valueChanged, this, &TFormcad::SpinRxChange);
    connectHandler(ui->Vista3Pbutt, &QToolButton::clicked, this, &TFormcad::Vista3PbuttClick);
    connectHandler(ui->Pag_Toolbar, &QTabWidget::currentChanged, this, &TFormcad::Pag_ToolbarChange);


    // The measuring switches say what they turned on or off.
    connectHandler(ui->formula_on_off_butt, &QToolButton::clicked, this, [this] {
        PrintCommandLine(TranslateText(ui->formula_on_off_butt->isChecked() ? QStringLiteral("Attiva misure con formula estesa")
                                                                           : QStringLiteral("Disattiva misure con formula estesa")));
    });
    connectHandler(ui->Evidenzia_mis_on_off_butt, &QToolButton::clicked, this, [this] {
        PrintCommandLine(TranslateText(ui->Evidenzia_mis_on_off_butt->isChecked()
                                           ? QStringLiteral("Attiva graficizzazione misure")
                                           : QStringLiteral("Disattiva graficizzazione misure")));
    });
    connectHandler(ui->Area_on_off_butt, &QToolButton::clicked, this, [this] {
        if (ui->Area_on_off_butt->isChecked())
            PrintCommandLine(TranslateText(QStringLiteral("Attiva la misura della superficie della entita")));
    });
    connectHandler(ui->Perim_on_off_butt, &QToolButton::clicked, this, [this] {
        if (ui->Perim_on_off_butt->isChecked())
            PrintCommandLine(TranslateText(QStringLiteral("Attiva la misura del perimetro della entita")));
    });
    // The keys of the key pad share one handler; nothing while a step runs.
    for (QToolButton *key : ui->Pannello_tastierino->findChildren<QToolButton *>())
        connectHandler(key, &QToolButton::clicked, this, [this, key] { KeypadKeyClick(key); });

    connectHandler(ui->Help_butt, &QToolButton::clicked, this, &TFormcad::Help_buttClick);
    connectHandler(ui->About_butt, &QToolButton::clicked, this, &TFormcad::About_buttClick);
}

void TFormcad::VistaXYbutClick(QToolButton *sender)
{
    for (const TFixedView &v : kFixedViews) {
        if (sender->objectName() != QLatin1String(v.button))
            continue;
        ResetInput();
        PrintCommandLine(QStringLiteral("Command:") + TranslateText(QString::fromLatin1(v.label)) + QString::fromLatin1(v.suffix));
        m_engine->SetViewDirection(drawing::IdentityMatrix3(), false, v.angleX, v.angleY, v.angleZ, true);
        m_engine->OrbitElevation = v.elevation;
        m_engine->OrbitAzimuth = v.azimuth;
        sender->setChecked(true);
        PrintCommandPrompt();
        RefreshInputDisplay();
        RefreshAerialView();
        updateSurface(QRect());
        return;
    }
}

void TFormcad::VistaAssonbutClick()
{
    ResetInput();
    PrintCommandLine(TranslateText(QStringLiteral("Vista Assonometrica")));
    SpinRxChange();
    PrintCommandPrompt();
    RefreshAerialView();
}

void TFormcad::SpinRxChange()
{
    // The spin edits turn the view only while the free axonometric view is the pressed one.
    if (!ui->VistaAssonbut->isChecked())
        return;
    m_engine->SetViewDirection(drawing::IdentityMatrix3(), false, ui->SpinRx->value(), ui->SpinRy->value(),
                               ui->SpinRz->value(), true);
    RefreshInputDisplay();
    RefreshAerialView();
    updateSurface(QRect());
}

void TFormcad::startUcs3P(const TPointAction &step)
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command: UCS 3P"));
    for (const char *word : {"Origine UCS", "Asse X UCS", "Asse Y UCS"})
        PushPrompt(ucsPrompt(word));
    StartInput(rbLine, 3);
    m_pointAction = step;
    m_refreshPanelAtEnd = 1;
}

void TFormcad::Vista3PbuttClick()
{
    startUcs3P([this](const TRpoint &previous, const TRpoint &point, int n) {
        m_engine->SetViewPlaneStep(previous, point, n);
        if (n == 3)
            updateSurface(QRect());
    });
}

void TFormcad::CommandUcs3P()
{
    startUcs3P([this](const TRpoint &previous, const TRpoint &point, int n) { UcsPoint(previous, point, n); });
}

void TFormcad::Pag_ToolbarChange()
{
    ui->Sinisttoolbar->setCurrentWidget(ui->TabSnap);
}


void TFormcad::Help_buttClick()
{
    const QString library = platform::modulePathOf(reinterpret_cast<const void *>(&TFormcad::CreateHosted));
    const QString help = QDir(QFileInfo(library).absolutePath()).filePath(QStringLiteral("plotra.HLP"));
    if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Nome File non corretto o inesistente")) +
                                               QStringLiteral(" : ") + QDir::toNativeSeparators(help));
}

void TFormcad::About_buttClick()
{
    platform::dialogs::messageBox(this,
                                  QStringLiteral("Kelvast CAD\n") +
                                      TranslateText(QStringLiteral("Server grafico dei programmi di topografia e progettazione stradale")),
                                  TranslateText(QStringLiteral("Notizie")), platform::dialogs::Icon::Information,
                                  platform::dialogs::Ok);
}

} // namespace kelvast
