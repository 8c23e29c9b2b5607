#pragma once
// An inline notice: an outcome that is not a failure ("No cards due right now…"), told in the
// same place an error would be but without the error's colour and without a Retry. An info symbol
// in the brand colour and the message (plain text) on a faint brand tint; it spans the full width.
#include <QWidget>

class QLabel;

namespace DesignKit {

class InlineNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit InlineNoticeView(const QString& message, QWidget* parent = nullptr);

    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QLabel* m_symbol;
    QLabel* m_message;
};

} // namespace DesignKit
