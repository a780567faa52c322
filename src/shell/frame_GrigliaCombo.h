// The comparison grid: rows of a name and two choices from a list (the layers), the choices
// picked from a drop-down list laid over the cell.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class FrameGrigliaCombo;
}
class QComboBox;

namespace foundation {
class TStringGrid;
}

namespace shell {

class TFrameGrigliaCombo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameGrigliaCombo(QWidget *owner = nullptr);
    ~TFrameGrigliaCombo() override;

    foundation::TStringGrid *Griglia() const;
    QComboBox *lista_Opzioni() const;

    void SetHeaders(const QString &c0, const QString &c1, const QString &c2);
    // The choices the two layer columns offer.
    void SetChoices(const QStringList &choices);
    const QStringList &Choices() const { return m_choices; }
    // Data rows count from 1. Ignored unless both indices name a choice; a row beyond the last
    // one adds one row.
    void SetRow(int row, const QString &name, int finalIndex, int initialIndex);
    // Found when both layer cells name a choice.
    bool GetRow(int row, QString &name, int &finalIndex, int &initialIndex) const;
    int DataRows() const;
    // Translates the frame and puts the drop-down list on the first layer cell.
    void Activate();

private:
    void bindHandlers();
    void GrigliaSelectCell(int col, int row);
    void lista_OpzioniChange(int index);
    void new_buttClick();
    void del_buttClick();

    std::unique_ptr<Ui::FrameGrigliaCombo> ui;
    QStringList m_choices;
};

} // namespace shell
