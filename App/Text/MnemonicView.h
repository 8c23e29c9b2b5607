#pragma once
// A framed web view for a mnemonic guide's HTML that grows and shrinks with its content.
//
// It starts at the height its creator gives (80 for guides) and then follows the measured
// content height, never below 44. A different HTML text gets a fresh web view; the height is
// kept until the new page has been measured.
#include <QString>
#include <QWidget>

class HTMLView;

class MnemonicView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 8;

    explicit MnemonicView(const QString& html, qreal height = 80, QWidget* parent = nullptr);

    // The fragment to load for a mnemonic text: HTML (text holding a tag) unchanged; plain text
    // escaped inside a block that keeps its line breaks and spaces, so a lone "<" or a multi-line
    // mnemonic reads as written.
    static QString fragmentForText(const QString& text);

    void setHtml(const QString& html);
    QString html() const { return m_html; }
    qreal viewHeight() const { return m_height; }
    HTMLView* htmlView() const { return m_htmlView; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void viewHeightChanged(qreal height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void setViewHeight(qreal height);

    QString m_html;
    qreal m_height;
    HTMLView* m_htmlView = nullptr;
};
