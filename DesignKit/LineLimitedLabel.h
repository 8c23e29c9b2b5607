#pragma once
// A plain-text label that wraps onto at most `lines` lines, ending the last one with "…". The
// full text stays available (tooltips, accessibility) through fullText(); what is drawn is
// labelText() of it.
#include <QLabel>
#include <QStringList>

#include "DesignKit/WidthMemo.h"

namespace DesignKit {

class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(QString text, int lines, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines for `width`, kept for the last few widths asked for: a layout asks for the same
    // few widths again and again, and every answer takes shaping the whole text.
    QStringList layoutLines(int width) const;
    QStringList computeLines(int width) const;

    QString m_full;
    QString m_shown; // m_full as drawn (DesignKit::labelText)
    int m_lines;
    mutable QFont m_linesFont;
    mutable int m_linesDpi = 0;
    mutable WidthMemo<QStringList> m_recentLines;
};

} // namespace DesignKit
