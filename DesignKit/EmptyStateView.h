#pragma once
// A centred empty state: a large symbol, a title, a short message and an optional call to action.
// Texts are shown verbatim as plain text.
#include <QWidget>

class QLabel;

namespace DesignKit {

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    // `cta` may be null (no call to action); the view takes ownership.
    EmptyStateView(const QString& systemImage, const QString& title, const QString& message,
                   QWidget* cta = nullptr, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    QString title() const;
    QString message() const;
    QWidget* cta() const { return m_cta; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QString m_systemImage;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
    QWidget* m_cta;
};

} // namespace DesignKit
