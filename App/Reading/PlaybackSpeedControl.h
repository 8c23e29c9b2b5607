#pragma once
// The "Playback speed" menu: a compact capsule showing the current speed ("1.25×") that opens a
// menu of the six speeds, the current one checked. It keeps no speed of its own beyond what it
// shows: a choice is reported through changed(), and the owner applies it and passes the speed
// back with setSpeed() (the check marks always follow what the owner set).
#include "StudyKit/PlaybackSpeed.h"

#include <QToolButton>

class QActionGroup;

class PlaybackSpeedControl : public QToolButton {
    Q_OBJECT
public:
    explicit PlaybackSpeedControl(StudyKit::PlaybackSpeed speed = StudyKit::PlaybackSpeed::x100,
                                  QWidget* parent = nullptr);

    StudyKit::PlaybackSpeed speed() const { return m_speed; }
    void setSpeed(StudyKit::PlaybackSpeed speed);

    // The menu's action for `speed`.
    QAction* actionFor(StudyKit::PlaybackSpeed speed) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose `speed` in the menu.
    void changed(StudyKit::PlaybackSpeed speed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    StudyKit::PlaybackSpeed m_speed;
    QMenu* m_menu;
    QActionGroup* m_group;
};
