// The transfer to the structural program: the exchange files written into its data folder with
// the bracketed command typed into the client that passes it on, and the rigid body and the
// section outline that the user draws for the client. One instance serves one transfer and frees
// itself at its end.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "platform/widgets/winmsg.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class Dialogo_VXK;
}

namespace kelvast {

class TDialogo_VXK : public QDialog
{
    Q_OBJECT

public:
    // The engine is the window's and outlives the transfer; client is the window the commands are
    // typed into and the end codes sent to.
    TDialogo_VXK(QWidget *owner, const QString &programFolder, const QString &dataFolder, platform::winmsg::THandle client,
                 Tcadeng &engine);
    ~TDialogo_VXK() override;

    // Types the text into the client window, one synchronous character after the other.
    void TypeToClient(const QString &text);
    // The structure file of the data folder when it is there, else empty.
    QString StructureFileIfPresent() const;

    // The three exports. Each refuses, with a message and no file, while no data folder is set,
    // and frees the dialog at its end.
    void ExportStructure();
    // A file of an earlier export that this one leaves empty goes (false, told, when it cannot:
    // the export then says nothing of its own).
    bool removeEarlierExport(const QString &file);
    void ExportWires();
    void ExportSubstructure(const TRpoint &base);

    // Point and end actions of the rigid body and of the section outline; the end actions send
    // 253 to the client and free the dialog.
    void RigidBodyPoint(const TRpoint &previous, const TRpoint &point, int n);
    void FinishRigidBody();
    void SectionOutlinePoint(const TRpoint &previous, const TRpoint &point, int n);
    void FinishSectionOutline();

    QString DataFolder() const { return m_dataFolder; }

private:
    void FormCreate();
    // False, after the message, when no data folder is set.
    bool dataFolderSet();
    void beginWork(const char *label);
    void endWork();
    // The outline as a filled region from input point `first` on, the count in point 0, 253.
    void finishOutline(int first);
    void release();

    std::unique_ptr<Ui::Dialogo_VXK> ui;
    Tcadeng &m_engine;
    platform::winmsg::THandle m_client;
    QString m_programFolder, m_dataFolder;
    bool m_released = false;
};

} // namespace kelvast
