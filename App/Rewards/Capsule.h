#pragma once
// A short text on a filled capsule (status chips, badges): the text in one colour over a fill
// colour, both resolved against the widget's palette when painted so they follow the appearance.
// Read by assistive technologies as its text.
#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class Capsule : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const QWidget*)>;

    Capsule(const QString& text, Colour textColour, Colour fillColour, int padX, int padY, const QFont& font,
            QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor textColour() const { return m_textColour(this); }
    QColor fillColour() const { return m_fillColour(this); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Colour m_textColour;
    Colour m_fillColour;
    int m_padX;
    int m_padY;
};
