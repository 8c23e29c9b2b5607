#pragma once
// The compact focus-timer card of the daily study screen: whether a focus or break interval runs,
// is paused or the timer is idle, with the time left counting down while one runs. It reads the
// timer state through its own PomodoroStore each time it is shown and never writes it. The whole
// card is one button: clicking it (or Space/Return while focused) pushes the focus timer screen,
// titled "Focus", onto the card's navigation stack; coming back shows what that screen stored.
#include "App/Planning/PomodoroState.h"
#include "App/Planning/PomodoroStore.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class PomodoroTimerView;
class SessionScope;

class FocusTimerCard : public QAbstractButton {
    Q_OBJECT
public:
    // `scope`: the signed-in student's, handed to the timer it opens. `defaults` null: the
    // application's standard settings.
    explicit FocusTimerCard(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr,
                            QSettings* defaults = nullptr);

    const std::optional<PomodoroState>& state() const { return m_state; }
    QDateTime now() const { return m_now; }
    bool isRunning() const { return m_state && m_state->isRunning(); }

    // What the card shows right now.
    QString iconName() const;
    QString titleText() const;
    QString subtitleText() const;
    // The time left; empty unless running.
    QString clockText() const;
    QString accessibleLabel() const;
    QColor tint() const;

    // Reads the store (keeps the state, drops the count) and takes the time afresh.
    void reload();
    // One tick at `t`: moves the countdown while an interval runs.
    void handleTick(const QDateTime& t);
    QTimer* tickTimer() const { return m_tick; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The focus timer screen was pushed.
    void timerOpened(PomodoroTimerView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void open();
    void updateTicking();
    void refresh();

    std::shared_ptr<SessionScope> m_scope;
    PomodoroStore m_store;
    QPointer<QSettings> m_defaults;
    std::optional<PomodoroState> m_state;
    PomodoroConfig m_config;
    QDateTime m_now;
    QTimer* m_tick = nullptr;
};
