#pragma once
// The closing card of the questionnaire: an example of how explanations will read, built around
// the first picked interest we have an example for, and a summary of the answers. Computed afresh
// from the answers each time it is built.
#include "App/Profile/OnboardingAnswers.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

class ReadyStep : public QWidget {
    Q_OBJECT
public:
    struct Example {
        QString title; // shown upper-cased
        QString body;
        bool operator==(const Example&) const = default;
    };
    struct SummaryRow {
        QString label;
        QString value;
        bool operator==(const SummaryRow&) const = default;
    };

    explicit ReadyStep(const OnboardingAnswers& answers, QWidget* parent = nullptr);

    static Example example(const OnboardingAnswers& answers);
    static QList<SummaryRow> summaryRows(const OnboardingAnswers& answers);
    // Interest item → example sentence; built once.
    static const QList<std::pair<QString, QString>>& readyExamples();

    static QString joined(const QStringList& values); // " · " between values

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The card's own colours (primary and muted text on the page background), resolved against
    // the current appearance.
    void applyColors();

    QList<QLabel*> m_muted;
    QWidget* m_divider = nullptr;
    bool m_applying = false;
};
