#pragma once
// A framed web view for a mnemonic guide's HTML that grows and shrinks with its content.
//
// It starts at the height its creator gives (80 for guides) and then follows the measured
// content height, never below 44. A different HTML text gets a fresh web view; the height is
// kept until the new page has been measured. Inside a scroll area it grows to at most three
// quarters of the area's visible height: a taller page scrolls itself (a web view drawn at the
// height of a long page stalls the window and runs out of tile memory).
#include <QPointer>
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
    // The measured content height (the view itself may be shorter, see above).
    qreal viewHeight() const { return m_height; }
    HTMLView* htmlView() const { return m_htmlView; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void viewHeightChanged(qreal height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void setViewHeight(qreal height);
    // The height to take: the content's, at least 44, at most the bound set by the scroll area.
    int shownHeight() const;
    void applyHeight();
    void followScrollArea();

    QString m_html;
    qreal m_height;
    HTMLView* m_htmlView = nullptr;
    QPointer<QWidget> m_viewport; // the visible part of the scroll area holding this view
};
