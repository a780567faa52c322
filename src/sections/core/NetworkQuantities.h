// The bill of quantities of a utility-network axis: the trench items of every section, averaged
// over each stretch, and the manholes counted once per section; written as the quantities file
// and its two export files.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/QuantityBill.h"
#include "sections/core/TrenchTemplate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace sections {

// The trench templates as the computation reaches them: the template window, or the archive
// read directly.
class ITrenchTemplates
{
public:
    virtual ~ITrenchTemplates() = default;
    // Section mode: levels come from the caller, nothing is previewed.
    virtual void SetPreviewMode(bool on) = 0;
    virtual void SetQuantityContext(const TTrenchContext &context) = 0;
    virtual void SelectTemplate(int number) = 0;
    // "Usa per i computi le distanze 3D" of the current template.
    virtual bool Uses3DDistances() const = 0;
    virtual TQuantityItems SectionQuantities() = 0;
    virtual int TakeErrorFlag() = 0;
    virtual QString TakeMessages() = 0;
};

// The templates of an archive file, read once each, without drawing.
class TTrenchArchive : public ITrenchTemplates
{
public:
    explicit TTrenchArchive(const QString &path) : m_path(path) {}
    void SetPreviewMode(bool) override {}
    void SetQuantityContext(const TTrenchContext &context) override { m_calc.SetContext(context); }
    void SelectTemplate(int number) override;
    bool Uses3DDistances() const override { return m_calc.Template().Flag("FLAGVOLDIST3D"); }
    TQuantityItems SectionQuantities() override { return m_calc.SectionQuantities(); }
    int TakeErrorFlag() override { return m_calc.TakeErrorFlag(); }
    QString TakeMessages() override { return m_calc.TakeMessages(); }

private:
    QString m_path;
    std::vector<std::pair<int, TTrenchTemplate>> m_read;
    TTrenchCalculator m_calc;
};

// A section mounted with a trench template: family "SCAVO_RETI" and a template number.
bool HasTrenchTemplate(const foundation::TSectionRecord &r);

// Out gets as many entries as a, emptied; entries 1.. except the manhole take the average of the
// two sections over `length` (none where either end has nothing). Empty when a or b is.
void AverageNetworkItems(const TQuantityItems &a, const TQuantityItems &b, TQuantityItems &out, double length);
// Out gets as many entries as a, emptied, with the manhole entry copied.
void ManholeItems(const TQuantityItems &a, TQuantityItems &out);

struct TNetworkRun {
    std::vector<foundation::TSectionRecord> sections; // rows 1..n of the axis
    std::vector<bool> checked;                       // one per stretch; a missing entry counts as checked
    int initialLayer = 0;
    int finalLayer = 1;
    int layerCount = 0;
    std::vector<TTrenchPair> pairs; // AREASEZIONI entries 1..NUM@ at indices 0..NUM@-1
    QStringList pairNames;
    std::function<void(int)> progress;
};

struct TNetworkResult {
    bool completed = false; // no section failed
    QStringList errors;     // one message per pass that stopped
    TQuantitiesFile quantities;
};

// The layer pairs of section AREASEZIONI and the layer count (STRATI "NUM@") of the project's
// settings file.
void ReadNetworkSettings(const QString &topFile, int &layerCount, std::vector<TTrenchPair> &pairs, QStringList &names);

// Runs both passes; writes nothing. A project without the two layers chosen, or an axis none of
// whose sections has a trench template, is refused before the passes with the reason in errors.
TNetworkResult ComputeNetworkQuantities(ITrenchTemplates &templates, const TNetworkRun &run);

// Replaces the quantities file (removed when it holds nothing), "Exp_c.txt" and the axis's
// import file together, with `sourceRecord` (TDerivedRecord::QuantitiesRecord of the sections
// read) when given; a failure leaves all of them as they were. False with *error.
bool WriteNetworkFiles(const TQuantitiesFile &quantities, const QString &axesFile, const QString &axisName, const QString &date,
                       QString *error, const QStringList &sourceRecord = {});

} // namespace sections
