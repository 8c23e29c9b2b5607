#pragma once
// The strip laid over the top edge of the window while there is no network connection.
#include <QWidget>

class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("You're offline — some features may not work."); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
