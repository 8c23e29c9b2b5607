#pragma once
// The Study section's root screen, titled "Daily Study", with the account menu in its bar. For now
// it holds the focus timer card and a note; the daily session's cards and progress header join
// it later.
#include <QWidget>

class FocusTimerCard;
class QSettings;

class DailyStudyView : public QWidget {
    Q_OBJECT
public:
    // `defaults` null: the application's standard settings (read by the focus timer card).
    explicit DailyStudyView(QWidget* parent = nullptr, QSettings* defaults = nullptr);

    FocusTimerCard* focusTimerCard() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusTimerCard* m_card = nullptr;
};
