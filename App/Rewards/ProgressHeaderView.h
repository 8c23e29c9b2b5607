#pragma once
// The compact standing header of the daily study page: the level badge, the XP gathered toward the
// next level with its bar, the day streak (orange once it has started) and the credit balance,
// in a card. Read-only; built from one summary and never changed.
//
// For assistive technologies the whole header is one element read as accessibilityText().
#include "NetworkKit/GamificationRecords.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QProgressBar;

class ProgressHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressHeaderView(NetworkKit::GamificationSummary summary, QWidget* parent = nullptr);

    // The summary as shown: counts below zero (an impossible answer) read 0.
    const NetworkKit::GamificationSummary& summary() const { return m_summary; }
    static NetworkKit::GamificationSummary displayed(NetworkKit::GamificationSummary summary);

    // currentLevelXp / nextLevelXp, held to 0…1; 0 when nextLevelXp is below 1.
    static double progressFraction(const NetworkKit::GamificationSummary& summary);
    // "Level 4, 120 of 300 XP to next level, 5 day streak, 40 credits".
    static QString accessibilityText(const NetworkKit::GamificationSummary& summary);
    // "120 / 300 XP".
    static QString xpText(const NetworkKit::GamificationSummary& summary);

    // The colour of the streak line: orange from a streak of 1, the secondary colour before.
    QColor streakColor() const;

    // The parts (for tests).
    QLabel* xpLabel() const { return m_xp; }
    QProgressBar* progressBar() const { return m_bar; }
    QWidget* levelBadge() const { return m_badge; }
    QLabel* streakLabel() const { return m_streakText; }
    QLabel* creditsLabel() const { return m_creditsText; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    NetworkKit::GamificationSummary m_summary;
    QWidget* m_badge = nullptr;
    QLabel* m_xp = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_streakIcon = nullptr;
    QLabel* m_streakText = nullptr;
    QLabel* m_creditsIcon = nullptr;
    QLabel* m_creditsText = nullptr;
};
