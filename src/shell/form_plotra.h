// The CAD host window: creates the CAD server, embeds its drawing window and keeps it sized.
#pragma once

#include "cadserver/api/IComKelvast.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class FormPlotra;
}

namespace shell {

class TFormPlotra : public QWidget
{
    Q_OBJECT

public:
    // How the server object is made: through the class registry unless a test replaces it.
    using TServerFactory = std::function<int32_t(platform::TComPtr<kelvast::IComKelvast> &out, QString *error)>;
    static TServerFactory &ServerFactory();

    explicit TFormPlotra(QWidget *owner = nullptr);
    ~TFormPlotra() override;

    // Creates and binds the server; false after the user was told why the program must end.
    bool FormCreate();
    // The server's drawing window (-1 until it exists) and its interface.
    kelvast::THwnd CadWindow() const { return m_cadWindow; }
    const platform::TComPtr<kelvast::IComKelvast> &Cad() const { return m_cad; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Closing only minimises: the server's window lives as long as the program.
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormResize();

    std::unique_ptr<Ui::FormPlotra> ui;
    platform::TComPtr<kelvast::IComKelvast> m_cad;
    kelvast::THwnd m_cadWindow = -1;
    bool m_resizePending = false; // the server's window is sized once the frame's resize is over
};

} // namespace shell
