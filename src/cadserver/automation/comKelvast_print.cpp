// The automation object's members for printing and the clipboard.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

namespace {

// Prints the open drawing, or the named one opened first; "**SELF**" in the name (any case)
// prints the open drawing without opening anything. Nothing printed is a failure of the member.
void printFile(TFormcad &window, const std::function<int32_t()> &open, const QString &fileName, double scale, bool colour,
               int32_t rotation, bool direct)
{
    if (!fileName.toUpper().contains(QStringLiteral("**SELF**"))) {
        const int32_t status = open();
        // The user kept the drawing: nothing is printed, and the client hears the cancel.
        if (status == platform::E_ABORT)
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Operazione interrotta")), status);
        if (platform::failed(status))
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Nome File non corretto o inesistente")) + QStringLiteral(" : ") +
                                   fileName,
                               status);
    }
    QString failure;
    if (!window.PrintDrawing(colour, rotation, direct, scale, &failure) && !failure.isEmpty())
        throw EOleSysError(failure, platform::E_FAIL);
}

} // namespace

int32_t TComKelvast::setta_stampante()
{
    return call([&] { window().CommandPrinter(); });
}

int32_t TComKelvast::Pagina_di_prova()
{
    return call([&] {
        QString failure;
        if (!window().PrintTestPage(&failure))
            throw EOleSysError(failure, platform::E_FAIL);
    });
}

int32_t TComKelvast::Stampa_file(const QString &proto, const QString &nomefile, double scala, bool colore, int32_t rot_foglio)
{
    return call([&] {
        printFile(window(), [&] { return Apri_disegno(nomefile, proto); }, nomefile, scala, colore, rot_foglio, true);
    });
}

int32_t TComKelvast::Stampa_file_PAGINA(const QString &proto, const QString &nomefile, double scala, bool colore,
                                        int32_t rot_foglio)
{
    return call([&] {
        printFile(window(), [&] { return Apri_disegno(nomefile, proto); }, nomefile, scala, colore, rot_foglio, false);
    });
}

int32_t TComKelvast::BeginPrintSeries()
{
    return call([&] {
        window().BeginPrintSeries();
        m_printSeries = true;
    });
}

int32_t TComKelvast::EndPrintSeries()
{
    return call([&] {
        QString failure;
        m_printSeries = false;
        if (!window().EndPrintSeries(&failure))
            throw EOleSysError(failure, platform::E_FAIL);
    });
}

int32_t TComKelvast::put_BOOL_Copia_Vett_DIS(bool Value)
{
    return call([&] { window().SetVectorCopyViaFile(Value); });
}

int32_t TComKelvast::CopiaBoxToClipB_EMF(double x1, double y1, double x2, double y2, bool Bianco_nero, int32_t *Value)
{
    return call([&] { put(Value, window().CopyBoxToClipboardEmf(Bianco_nero, x1, y1, x2, y2)); });
}

int32_t TComKelvast::CopiaDisegnoToClipB_EMF(bool Bianco_nero, int32_t *Value)
{
    return call([&] { put(Value, window().CopyDrawingToClipboardEmf(Bianco_nero)); });
}

} // namespace kelvast
