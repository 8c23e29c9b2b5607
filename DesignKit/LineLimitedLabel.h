#pragma once
// A plain-text label that wraps onto at most `lines` lines, ending the last one with "…". The
// full text stays available (tooltips, accessibility) through fullText().
#include <QLabel>
#include <QStringList>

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

private:
    QStringList layoutLines(int width) const;

    QString m_full;
    int m_lines;
};

} // namespace DesignKit
