// The two questions asked before a model is compared with another project's or a profile is
// taken from a model: the other project's header and the drawing mode of the volume comparison;
// the axis, step and elevation precision of a profile.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class DialogoconfermaDTM;
class DialogoProfdaDTM;
} // namespace Ui

namespace terrain {

class TDialogoconfermaDTM : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoconfermaDTM(QWidget *owner = nullptr);
    ~TDialogoconfermaDTM() override;
    // The header of the project's settings (base path + ".TOP"); its version is kept.
    void ReadProject(const QString &projectBase);
    int Version() const { return m_version; }
    // The drawing mode the list chooses: -1 none, 0 differences, 1 design, 2 terrain, 3 both.
    int DrawMode() const;

private:
    std::unique_ptr<Ui::DialogoconfermaDTM> ui;
    int m_version = 0;
};

class TDialogoProfdaDTM : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoProfdaDTM(QWidget *owner = nullptr);
    ~TDialogoProfdaDTM() override;

    // Closes with OK only when the step and the precision lie in their ranges.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend int AskProfileFromDtm(QWidget *, const QStringList &, double &, double &);
    std::unique_ptr<Ui::DialogoProfdaDTM> ui;
};

// Shows the other project's header and asks how to draw the comparison; a project written by a
// version of 3 or less is refused with a warning (its model must be computed again). True to go
// on, drawMode then set.
bool AskDtmComparison(QWidget *owner, const QString &projectBase, int &drawMode);

// axisNames: the axes grid's name column, its heading first. Returns the chosen axis's row in
// the axes list (from 1) with step and precision read back, or -1 leaving them as they were.
int AskProfileFromDtm(QWidget *owner, const QStringList &axisNames, double &step, double &precision);

} // namespace terrain
