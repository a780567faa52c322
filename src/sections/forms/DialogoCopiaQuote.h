// Asks which layer to copy the levels from and by how much to raise them.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class Dialogo_Copia_Quote;
}

namespace sections {

class TDialogo_Copia_Quote : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Copia_Quote(QWidget *owner = nullptr);
    ~TDialogo_Copia_Quote() override;

    void SetLayerNames(const QStringList &names);
    // The chosen item, 0 when none is chosen.
    int LayerIndex() const;
    double LevelDifference() const;
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::Dialogo_Copia_Quote> ui;
};

struct TCopyLevelsAnswer {
    bool ok = false;
    int layerIndex = 0;
    double difference = 0.0;
};

TCopyLevelsAnswer AskCopyLevels(const QStringList &layerNames, QWidget *parent = nullptr);

} // namespace sections
