#pragma once
// The window's content while the stored sign-in state is still loading: a spinner, "Loading…",
// and after 10 s a second line saying it is taking longer than usual.
#include "Platform/Async.h"

#include <QWidget>

#include <chrono>

class QLabel;

class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);

    bool showSlowHint() const { return m_showSlowHint; }
    QLabel* slowHintLabel() const { return m_hint; }
    // How long before the hint appears (10 s; tests shorten it before showing the view).
    void setSlowHintDelay(std::chrono::milliseconds delay) { m_delay = delay; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    bool m_showSlowHint = false;
    std::chrono::milliseconds m_delay{10000};
    QLabel* m_hint;
    kv::TaskHandle m_wait;
};
