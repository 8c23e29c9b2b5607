#pragma once
// The focus timer: the phase, a dial with the time left, and Start focus / Pause or Resume / Skip /
// Reset. The timer state lives in the PomodoroStore, not here: the screen loads it each time it
// is shown, catches up with an interval that ended while nobody watched, and writes every change
// back, so the card and a later visit see the same state, also after the app was closed.
//
// While shown, a one-second tick counts down and starts the next interval when one ends. Every
// change replaces the pending end-of-interval alert (NotificationManager::shared()). "Start
// focus" opens a study session on the backend; it is ended when that focus interval completes,
// is skipped or reset. Alerts and session requests run on after the screen is gone: they hold a
// QPointer to it and only touch it while it lives.
#include "App/Planning/PomodoroState.h"
#include "App/Planning/PomodoroStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class SessionScope;
class QPushButton;
class PomodoroDial;

class PomodoroTimerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int dialWidth = 12;

    // `scope`: the signed-in student's, in which the study sessions are reported. `defaults` null:
    // the application's standard settings.
    explicit PomodoroTimerView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr,
                               QSettings* defaults = nullptr);
    ~PomodoroTimerView() override;

    // --- State ---
    const PomodoroConfig& config() const { return m_config; }
    const std::optional<PomodoroState>& state() const { return m_state; }
    QDateTime now() const { return m_now; }
    qint64 completedToday() const { return m_completedToday; }
    bool permissionDenied() const { return m_permissionDenied; }

    // --- Derived values ---
    // Time left at `now` (the whole focus length without a state).
    double shownRemaining() const;
    // 0 at the start of an interval, 1 at its end; always within 0…1.
    double progress() const;
    bool isPaused() const { return m_state && m_state->isPaused(); }
    QColor phaseTint() const;
    QString titleText() const;
    QString subtitleText() const;
    QString clockText() const { return PomodoroState::clockText(shownRemaining()); }

    // --- Operations ---
    void startFocus();
    void togglePause();
    void skip();
    void reset();
    // One tick at `t`: moves `now`, completes the interval once it has ended.
    void handleTick(const QDateTime& t);
    void completeInterval(const QDateTime& t);
    // Completes (paused, full length) an interval that ended while the screen was away.
    void reconcile();
    // Reads the store again, as on every show.
    void load();

    static PomodoroPhase nextPhase(PomodoroPhase ended, qint64 count, int perLongBreak) {
        return Pomodoro::nextPhase(ended, count, perLongBreak);
    }
    // Whole focus seconds spent in `state` at `now` (0 for a break).
    static qint64 activeSeconds(const PomodoroState& state, const QDateTime& now,
                                const PomodoroConfig& config = {});

    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* noteLabel() const { return m_note; }
    QTimer* tickTimer() const { return m_tick; }

    // The signed-in user's id; tests replace the source (an empty function restores AuthKit's).
    using UserIdSource = std::function<std::optional<QString>()>;
    static void setUserIdSourceForTesting(UserIdSource source);

Q_SIGNALS:
    // Emitted after every change of what the screen shows.
    void rendered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static std::optional<QString> currentUserId();
    void apply(const PomodoroState& state);
    // The count belongs to the day it was loaded or last changed on; another day starts at 0.
    void rollCountOver(const QDateTime& at);
    void endSessionOf(const PomodoroState& state, qint64 activeSeconds);
    void setPermissionDenied(bool denied);
    void attachSession(const QString& sessionId);
    void render();

    static QCoro::Task<> rescheduleAlert(QPointer<PomodoroTimerView> self, PomodoroState state);
    static QCoro::Task<> startStudySession(QPointer<PomodoroTimerView> self,
                                           std::shared_ptr<SessionScope> scope, QPointer<QSettings> defaults,
                                           QString userId);
    static QCoro::Task<> endStudySession(std::shared_ptr<SessionScope> scope, QString userId,
                                         QString sessionId, qint64 activeSeconds);

    std::shared_ptr<SessionScope> m_scope;
    PomodoroConfig m_config;
    std::optional<PomodoroState> m_state;
    QDateTime m_now;
    qint64 m_completedToday = 0;
    QString m_countDay;
    bool m_permissionDenied = false;
    QPointer<QSettings> m_defaults;
    PomodoroStore m_store;

    QTimer* m_tick = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    PomodoroDial* m_dial = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_note = nullptr;
};
