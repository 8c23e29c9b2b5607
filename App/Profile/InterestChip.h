#pragma once
// A capsule-shaped pick: the item's text on one line in the subheadline font, padded 12 × 8, on
// the brand colour with white text while checked and on the secondary surface otherwise. It is a
// checkable button for the keyboard (Space toggles it) and for assistive technologies, which read
// it as a button that is selected while checked.
#include <QAbstractButton>

class InterestChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit InterestChip(const QString& text, QWidget* parent = nullptr);

    // The item's text, shown verbatim ("&" is no mnemonic here, so it is not the button's text()).
    const QString& label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_label;
};
