#pragma once
// The strip laid over the top edge of the window while there is no network connection: the
// "wifi.slash" symbol and the message, white on the secondary grey. Assistive technologies read it
// as one element, a static text holding the message.
#include <QLabel>

class OfflineBanner : public QLabel {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);
    static QString message() { return QStringLiteral("You're offline — some features may not work."); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
