#pragma once
// An inline error box: a warning symbol in the danger colour, the message (plain text) and, when a
// retry action is given, a "Retry" button. The box spans the full width offered. A box hidden with the
// focus on its "Retry" (the screen loads again and takes it away) leaves the focus on the screen
// around it, not on the next control in the chain.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace DesignKit {

class InlineErrorView : public QWidget {
    Q_OBJECT
public:
    InlineErrorView(const QString& message, std::function<void()> retry = {}, QWidget* parent = nullptr);

    QString message() const;
    // Null when no retry action was given.
    QPushButton* retryButton() const { return m_retryButton; }

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    std::function<void()> m_retry;
    QLabel* m_symbol;
    QLabel* m_message;
    QPushButton* m_retryButton = nullptr;
};

} // namespace DesignKit
