// The point-input machine: steps, nested steps, the rubber band, typed points and clicked
// points, and the way a step ends or is abandoned.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/Frame_propieta_Entita.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/Fomcad_p.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"
#include "foundation/core/mie_routine.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::ClientCallbacks;

void TFormcad::StartInput(uint16_t kind, int maxPoints)
{
    if (m_inputActive)
        return;
    m_nestedInput = 0;
    RepeatAction = nullptr;
    setSurfaceCursor(2);
    m_rubberKind = kind;
    m_inputActive = 1;
    m_maxPoints = maxPoints;
    m_pointCount = 0;
    ShowNextPrompt();
}

void TFormcad::StartNestedInput(uint16_t kind, int maxPoints)
{
    if (!m_inputActive) {
        StartInput(kind, maxPoints);
        return;
    }
    m_nestedInput = 1;
    ToggleRubberBand();
    m_savedSnapActive = m_snapActive;
    m_savedRubberVisible = m_rubberVisible;
    m_savedPointAction = m_pointAction;
    m_savedEndAction = m_endAction;
    m_savedOptionsAction = m_optionsAction;
    m_savedRubberKind = m_rubberKind;
    m_savedKeyAction = m_keyAction;
    m_savedMaxPoints = m_maxPoints;
    m_savedPointCount = m_pointCount;
    m_rubberVisible = 0;
    m_optionsAction = nullptr;
    m_pointCount = 0;
    m_rubberKind = kind;
    m_maxPoints = maxPoints;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    ShowNextPrompt();
    m_savedReference = m_engine->ReferencePoint;
    m_engine->CursorPoint = m_engine->ReferencePoint;
    m_cursorPixel = m_anchorPixel;
}

void TFormcad::EndNestedInput()
{
    if (!m_nestedInput)
        return;
    m_snapActive = m_savedSnapActive;
    m_rubberVisible = m_savedRubberVisible;
    m_pointAction = m_savedPointAction;
    m_endAction = m_savedEndAction;
    m_optionsAction = m_savedOptionsAction;
    m_rubberKind = m_savedRubberKind;
    m_keyAction = m_savedKeyAction ? m_savedKeyAction : TKeyAction([this](int &key, int shift) { DefaultKeyAction(key, shift); });
    m_maxPoints = m_savedMaxPoints;
    m_pointCount = m_savedPointCount;
    m_inputActive = 1;
    m_nestedInput = 0;
    m_engine->ReferencePoint = m_savedReference;
    RefreshRubberBand();
    m_savedKeyAction = nullptr;
    m_prompts = m_savedPrompts;
    m_savedPrompts.clear();
    ShowNextPrompt();
}

void TFormcad::EndInputStep()
{
    m_dragInput = 0;
    // A zoom or pan step: the aerial view marks the new window.
    if (m_refreshPanelAtEnd) {
        if (PropertyPanel())
            PropertyPanel()->UpdateRectangle();
        // The zoom or pan redrew the picture: the surface shows it.
        updateSurface(QRect());
    }
    m_refreshPanelAtEnd = 0;
    if (m_snapGuideDrawn)
        drawSnapGuide();
    ToggleRubberBand();
    m_inputActive = 0;
    m_pointAction = nullptr;
    m_moveAction = nullptr;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    if (m_nestedInput && m_endAction) {
        const TAction end = m_endAction;
        end();
        return;
    }
    if (m_maxPoints > 0) {
        PrintCommandPrompt();
        m_prompts.clear();
    }
    m_maxPoints = 0;
    m_pointCount = 0;
    m_rubberVisible = 0;
    m_rubberKind = rbNone;
    setSurfaceCursor(1);
    if (m_endAction) {
        const TAction end = m_endAction;
        end();
    }
    const bool selected = m_selectionStep;
    m_endAction = nullptr;
    m_optionsAction = nullptr;
    m_snapActive = 1;
    m_selectionStep = 0;
    if (selected)
        RefreshPropertyPanel();
    if (m_afterSelectionAction) {
        const TAction after = m_afterSelectionAction;
        m_afterSelectionAction = nullptr;
        after();
    }
}

void TFormcad::ResetInput()
{
    // Whatever starts here (a command typed or chosen, a tool button) ends a client's point input
    // that was running: the client is told, as at an abort.
    const bool clientInput = m_clientPointInput;
    m_clientPointInput = 0;
    // The guide goes with the step it belonged to, as at the end of a step.
    if (m_snapGuideDrawn)
        drawSnapGuide();
    ToggleRubberBand();
    m_selectionStep = 0;
    m_clickSelects = 1;
    m_inputActive = 0;
    m_pointAction = nullptr;
    m_moveAction = nullptr;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    if (m_maxPoints > 0) {
        PrintCommandPrompt();
        m_prompts.clear();
    }
    m_maxPoints = 0;
    m_pointCount = 0;
    m_rubberVisible = 0;
    m_rubberKind = rbNone;
    m_blockWidth = m_blockHeight = 0;
    setSurfaceCursor(1);
    m_endAction = nullptr;
    m_restartAction = nullptr;
    m_optionsAction = nullptr;
    m_afterSelectionAction = nullptr;
    m_snapActive = 1;
    TellClientInputEnded(clientInput);
}

void TFormcad::TellClientInputEnded(bool clientInput)
{
    if (clientInput)
        SendEventCode(m_inputReceiver, CadEventChannel::kInputDone);
}

void TFormcad::AbortCommand()
{
    // A client's point input given up here (the abort button, Esc, a command of the window's
    // own) is told to the client as its end, so that it leaves its input state; it is told once
    // the abort is over.
    const bool clientInput = m_clientPointInput;
    m_clientPointInput = 0;
    m_selectionStep = 0;
    ReleaseNonModalDialogs();
    ResetInput();
    clearMeasureMarks();
    // An abort also ends a nested step: the outer step is forgotten with it.
    m_nestedInput = 0;
    m_savedPrompts.clear();
    PrintCommandLine(QStringLiteral("Abort - Command :"));
    // The panel forgets its picks and shows the empty selection; a point it asked for is no
    // longer awaited.
    if (TFramePropEntita *panel = PropertyPanel(); panel && panel->Bound())
        panel->Reset();
    m_engine->EmptySelection();
    if (ClientCallbacks().OnClientNotify)
        ClientCallbacks().OnClientNotify(0);
    TellClientInputEnded(clientInput);
}

void TFormcad::GiveUpClientInput()
{
    m_clientPointInput = 0;
    AbortCommand();
}

void TFormcad::DefaultbuttClick()
{
    AbortCommand();
}

void TFormcad::RefreshInputDisplay()
{
    // The redraw took the band off the bitmap: it is drawn again at the cursor with the prompt.
    if (!m_inputActive)
        return;
    RefreshRubberBand();
    ShowNextPrompt();
}

void TFormcad::ShowNextPrompt()
{
    if (m_pointCount >= 0 && !m_prompts.isEmpty())
        PrintCommandLine(m_prompts.at(std::min<qsizetype>(m_pointCount, m_prompts.size() - 1)));
}

QPainter &TFormcad::beginNotXor()
{
    QPainter &p = *m_canvas;
    p.save();
    p.resetTransform();
    p.setWindow(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setViewport(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    return p;
}

void TFormcad::drawBand(const QPoint &anchor, const QPoint &cursor)
{
    if (!m_canvas || !m_canvas->isActive())
        return;
    const uint16_t kind = m_rubberKind;
    if (kind & rbNone)
        return;
    if (anchor == cursor && !(kind & (rbPickBox | rbCrossHair | rbBlock)))
        return;
    QPainter &p = beginNotXor();
    p.setPen(QPen(colourOf(m_rubberColour), 1, Qt::SolidLine));
    QRect dirty(anchor, cursor);
    dirty = dirty.normalized();
    if (!(kind & rbFromSecond) || m_pointCount >= 2) {
        if (kind & rbLine)
            p.drawLine(anchor, cursor);
        // Filled shapes: brush and pen are both applied in not-xor mode, so the same call
        // made twice gives the picture back.
        if (kind & rbRectangle) {
            p.setBrush(QBrush(colourOf(0xFADCC8)));
            p.drawRect(QRect(anchor, cursor).normalized());
        }
        if (kind & rbEllipse) {
            p.setBrush(QBrush(colourOf(0xFADCC8)));
            p.drawEllipse(QRect(anchor, cursor).normalized());
        }
    }
    if (kind & rbPickBox) {
        const QRect box(cursor - QPoint(5, 5), cursor + QPoint(5, 5));
        p.drawRect(box);
        dirty = dirty.united(box);
    }
    if ((kind & rbBlock) && m_blockWidth > 1e-10 && m_blockHeight > 1e-10) {
        TRpoint corner = m_engine->CursorPoint;
        corner.x += m_blockWidth;
        corner.y += m_blockHeight;
        const QRect box = QRect(cursor, ViewToPixel(corner)).normalized();
        p.drawRect(box);
        dirty = dirty.united(box);
    }
    if ((kind & rbCrossHair) && CadDisplaySettings().cfg_VisualizzaAssi) {
        const int w = ui->image1->Surface().width(), h = ui->image1->Surface().height();
        p.drawLine(0, cursor.y(), w, cursor.y());
        p.drawLine(cursor.x(), 0, cursor.x(), h);
        dirty = dirty.united(QRect(0, cursor.y(), w, 1)).united(QRect(cursor.x(), 0, 1, h));
    }
    p.restore();
    updateSurface(dirty);
}

void TFormcad::ToggleRubberBand()
{
    if (m_rubberVisible)
        drawBand(m_anchorPixel, m_cursorPixel);
}

void TFormcad::RefreshRubberBand()
{
    m_anchorPixel = ViewToPixel(m_engine->ReferencePoint);
    ToggleRubberBand();
}

void TFormcad::DefaultKeyAction(int &key, int)
{
    if (key == 13) {
        // A line that ran a command (or ended the step) is no typed point.
        if (DispatchCommand() != TDispatchResult::NoCommand)
            return;
        AcceptTypedPoint();
    }
}

int TFormcad::ParseTypedCoordinates(const QString &text, double defaultZ, QString &x, QString &y, QString &z)
{
    x.clear();
    y.clear();
    const QString zDefault = foundation::FloatToTextN(6, defaultZ);
    z = zDefault;
    QString t = text;
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0 && colon < t.size() - 1)
        t = t.mid(colon + 1);
    t = t.trimmed();
    int kind = 0;
    if (t.startsWith(u'@')) {
        t[0] = u' ';
        t = t.trimmed();
        z = QStringLiteral("0");
        kind = 1;
    }
    if (const qsizetype lt = t.indexOf(u'<'); lt >= 0) {
        t[lt] = u',';
        t = t.trimmed();
        z = zDefault;
        kind = 3;
    }
    const QStringList fields = t.split(u',');
    if (fields.size() > 0)
        x = fields[0].trimmed();
    if (fields.size() > 1)
        y = fields[1].trimmed();
    if (fields.size() > 2)
        z = fields[2].trimmed();
    return kind;
}

namespace {

// The range of every number the window asks in its dialogs: a typed point beyond it is refused,
// as no drawing can be viewed or measured out there.
constexpr double kMaxCoordinate = 1e10;

bool withinCoordinateRange(const TRpoint &p)
{
    return std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate && std::fabs(p.z) <= kMaxCoordinate;
}

} // namespace

void TFormcad::AcceptTypedPoint()
{
    // With no step running a typed point only goes to the client; the line is then made ready
    // for the next entry, so what is typed next does not run into it.
    const bool stepRunning = m_inputActive && m_maxPoints > 0;
    QString xt, yt, zt;
    int kind = ParseTypedCoordinates(CommandLineText(), m_engine->DefaultZ, xt, yt, zt);
    if (kind == 1 && m_coordinateType == 4)
        kind = 5;
    else if (kind == 0)
        kind = m_coordinateType;
    TRpoint cursor = m_engine->CursorPoint;
    if (!m_engine->ParseCoordinateInput(cursor, m_engine->ReferencePoint, xt.left(80), yt.left(80), zt.left(80), kind)) {
        QApplication::beep();
        refuseTypedText();
        return;
    }
    if (!withinCoordinateRange(cursor)) {
        QApplication::beep();
        refuseTypedText(drawing::TranslateText(QStringLiteral("Coordinate fuori intervallo")),
                        drawing::TranslateText(QStringLiteral("ammessi valori da -1e10 a 1e10")));
        return;
    }
    m_engine->CursorPoint = cursor;
    SendEventCode(m_inputReceiver, m_inputCode);
    ToggleRubberBand();
    ++m_pointCount;
    m_cursorPixel = m_anchorPixel = ViewToPixel(m_engine->CursorPoint);
    if (m_pointCount == 1) {
        m_rubberVisible = 1;
        m_engine->ReferencePoint = m_engine->CursorPoint;
    }
    ShowNextPrompt();
    const uint8_t snap = m_snapActive;
    m_snapActive = 0;
    if (m_pointAction) {
        const TPointAction action = m_pointAction;
        action(m_engine->ReferencePoint, m_engine->CursorPoint, m_pointCount);
    }
    m_snapActive = snap;
    setCoordinatePanel(m_engine->ReferencePoint, m_engine->CursorPoint);
    if (m_pointCount < m_maxPoints)
        m_engine->ReferencePoint = m_engine->CursorPoint;
    else
        EndInputStep();
    if (!stepRunning && !m_inputActive)
        PrintCommandPrompt();
}

// Text typed at a point prompt that reads as no point (a point name, a misspelt number) or as a
// point out of range is refused on the command line, so the user sees why nothing happened; the
// step keeps waiting for the same point. With no step running the text is neither a command
// nor a point: that is said, and the command prompt comes back. A bare prompt (Enter with
// nothing typed) only beeps.
void TFormcad::refuseTypedText(const QString &reason, const QString &hint)
{
    const QString typed = TypedText().left(80);
    if (typed.isEmpty())
        return;
    const bool idle = m_maxPoints <= 0;
    if (idle && reason.isEmpty())
        printRefusal(drawing::TranslateText(QStringLiteral("Comando sconosciuto")) + QStringLiteral(" (") + typed + u')');
    else
        printRefusal((reason.isEmpty() ? drawing::TranslateText(QStringLiteral("Coordinate non valide")) : reason) +
                     QStringLiteral(" (") + typed + QStringLiteral(") - ") +
                     (hint.isEmpty() ? drawing::TranslateText(QStringLiteral("scrivere x,y oppure x,y,z")) : hint));
}

// The prompt printed after a line of its own would take the line at once: the reason could be
// read only in the drop-down list. A ':' in the reason (typed text echoed) would end the prompt
// there and make what is typed next part of the reason, so it is shown as a ratio sign.
void TFormcad::printRefusal(const QString &reason, const QString &waiting)
{
    QString prompt = QStringLiteral("Command :");
    if (!waiting.isEmpty())
        prompt = waiting;
    else if (m_maxPoints > 0)
        prompt = m_pointCount >= 0 && !m_prompts.isEmpty() ? m_prompts.at(std::min<qsizetype>(m_pointCount, m_prompts.size() - 1))
                                                           : QStringLiteral(":");
    QString shown = reason.trimmed();
    shown.replace(u':', QChar(0x2236));
    PrintCommandLine(shown + QStringLiteral(" - ") + prompt);
}

void TFormcad::refuseValue(const QString &waiting)
{
    const QString typed = TypedText().left(80);
    QApplication::beep();
    printRefusal(drawing::TranslateText(QStringLiteral("Valore non valido")) + QStringLiteral(" (") + typed + u')', waiting);
}

bool TFormcad::readsAsPoint(const QString &line) const
{
    QString xt, yt, zt;
    int kind = ParseTypedCoordinates(line, m_engine->DefaultZ, xt, yt, zt);
    if (kind == 1 && m_coordinateType == 4)
        kind = 5;
    else if (kind == 0)
        kind = m_coordinateType;
    TRpoint point = m_engine->CursorPoint;
    return m_engine->ParseCoordinateInput(point, m_engine->ReferencePoint, xt.left(80), yt.left(80), zt.left(80), kind) &&
           withinCoordinateRange(point);
}

bool TFormcad::nothingTyped() const
{
    const QLineEdit *edit = ui->Edit_INPUT->lineEdit();
    const QString after = edit->text().mid(m_promptLength);
    return after.trimmed().isEmpty() || (edit->hasSelectedText() && edit->selectionStart() == m_promptLength &&
                                         edit->selectedText() == after);
}

void TFormcad::askOption(const TOptionLine &line)
{
    PrintCommandLine(line.text);
    m_keyAction = [this, line](int &key, int shift) { OptionLineKey(line, key, shift); };
}

// A question for one number is an option line with no options: the number typed (or the value
// proposed) goes to `take`, which refuses a value out of its range by answering false; text that
// reads as no number is refused too, and the line waits again. A command word still runs.
void TFormcad::askValue(const QString &text, const std::function<bool(double)> &take)
{
    TOptionLine line;
    line.text = text;
    line.value = [this, take](const QString &typed) {
        double v = 0;
        return ReadCommandNumber(typed, v) && take(v);
    };
    askOption(line);
}

// Every option line answers here. Letters act at their key, as they always did, but only while
// nothing is typed: a point or a value being typed is not cut short by one of its characters.
// Enter reads what was typed: an option's word, the line's value, a command word, a point for
// the default's step; what is none of these is said on the line, which then waits again.
void TFormcad::OptionLineKey(const TOptionLine &line, int &key, int)
{
    const auto carry = [&line](const TAction &run) {
        if (line.taking)
            line.taking();
        if (run)
            run();
    };
    if (key != 13) {
        if (key < 'A' || key > 'Z' || !nothingTyped())
            return;
        for (const TOptionLine::TOption &o : line.options)
            if (o.word.size() == 1 && o.word.at(0).unicode() == key) {
                key = 0;
                // The Enter that may follow the letter is no entry of the step it started.
                m_optionEnterPending = true;
                carry(o.run);
                return;
            }
        return;
    }
    key = 0;
    const QString text = CommandLineText();
    const QString typed = TypedText();
    if (typed.isEmpty() && !line.value) {
        carry(line.byDefault);
        return;
    }
    for (const TOptionLine::TOption &o : line.options)
        if (o.word.compare(typed, Qt::CaseInsensitive) == 0) {
            carry(o.run);
            return;
        }
    if (line.value && line.value(text))
        return;
    if (typed.isEmpty()) {
        QApplication::beep();
        return;
    }
    // A command word leaves the option line, as at any prompt.
    const QString word = typed.toUpper();
    const QList<TCommandWord> &table = commandTable();
    if (word.startsWith(u'=') || std::any_of(table.begin(), table.end(), [&word](const TCommandWord &c) { return c.words.contains(word); })) {
        carry(nullptr);
        DispatchCommand();
        return;
    }
    if (line.defaultTakesPoint && readsAsPoint(text)) {
        carry(line.byDefault);
        // The point is the first one of the step the default started.
        if (m_maxPoints > 0 && m_pointCount == 0) {
            ui->Edit_INPUT->setEditText(CommandLineText() + typed);
            AcceptTypedPoint();
        }
        return;
    }
    QApplication::beep();
    printRefusal(drawing::TranslateText(line.value ? QStringLiteral("Valore non valido") : QStringLiteral("Opzione non valida")) +
                     QStringLiteral(" (") + typed.left(80) + u')',
                 line.text);
}

// A click on the surface taken as the running step's next point; with no step it is only
// announced to the input receiver. A snap that found nothing refuses the click, and the command
// line says so before the step's prompt.
void TFormcad::takeClickedPoint()
{
    if (m_snapActive && m_snapResult < 1) {
        QApplication::beep();
        printRefusal(drawing::TranslateText(QStringLiteral("Nessun punto di aggancio trovato")));
        return;
    }
    if (m_maxPoints > 0) {
        ++m_pointCount;
        if (m_pointCount == 1) {
            m_rubberVisible = 1;
            m_anchorPixel = m_cursorPixel;
            m_engine->ReferencePoint = m_engine->CursorPoint;
        }
    }
    ToggleRubberBand();
    SendEventCode(m_inputReceiver, m_inputCode);
    if (m_pointAction) {
        const TPointAction action = m_pointAction;
        action(m_engine->ReferencePoint, m_engine->CursorPoint, m_pointCount);
    }
    if (m_maxPoints > 0 && m_pointCount >= m_maxPoints) {
        m_rubberVisible = 0;
        const TAction restart = m_restartAction;
        EndInputStep();
        if (restart)
            restart();
    } else {
        m_anchorPixel = m_cursorPixel;
        m_engine->ReferencePoint = m_engine->CursorPoint;
    }
    ShowNextPrompt();
}

void TFormcad::PopupEnter()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_pointAction)
        EndInputStep();
    else
        PressEnter();
}

} // namespace kelvast
