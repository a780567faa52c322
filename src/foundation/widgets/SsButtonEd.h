// An edit field with a square button inside its right edge (a "..." picker next to a value).
#pragma once

#include <QLineEdit>
#include <QPixmap>
#include <stdexcept>

class QPushButton;

namespace foundation {

// A value outside the range a property allows.
class ERangeError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

class TCustomButtonEdit : public QLineEdit
{
    Q_OBJECT
    // A single border drawn flat moves the button one pixel in from the frame.
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)

public:
    explicit TCustomButtonEdit(QWidget *owner = nullptr);

    QPushButton *Button() const { return m_button; }
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);

protected:
    // What a click on the button does.
    virtual void DoButtonClick() = 0;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ButtonClick();
    void placeButton();

    QPushButton *m_button;
    bool m_ctl3D = true;
};

class TButtonEdit : public TCustomButtonEdit
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE setGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE setNumGlyphs)

public:
    explicit TButtonEdit(QWidget *owner = nullptr);

    // The button's picture: a strip of NumGlyphs images side by side (up, disabled, clicked,
    // down), of which the button shows the first.
    QPixmap Glyph() const { return m_glyph; }
    void setGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    // Raises ERangeError outside 1..4.
    void setNumGlyphs(int count);

signals:
    void OnButtonClick();

protected:
    void DoButtonClick() override;

private:
    void showGlyph();

    QPixmap m_glyph;
    int m_numGlyphs = 1;
};

} // namespace foundation
