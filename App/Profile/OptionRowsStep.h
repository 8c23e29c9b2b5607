#pragma once
// The tappable rows of the level, goals, time and style questions, on the coloured backdrop. A row
// shows its label and detail and, while selected, a checkmark on a white fill. Tapping a row only
// reports its value; the selection shown follows what the caller sets afterwards.
//
// A single-choice step passes `selected`; the goals step passes `selectedSet` (which then decides
// alone, also when empty).
#include "App/Profile/OnboardingOption.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class OptionRow : public QAbstractButton {
    Q_OBJECT
public:
    OptionRow(const OnboardingOption& option, QWidget* parent = nullptr);
    const OnboardingOption& option() const { return m_option; }
    void setSelected(bool selected); // shown as checked; a click never changes it by itself
    bool isSelected() const { return isChecked(); }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColors();

    OnboardingOption m_option;
    QLabel* m_label;
    QLabel* m_detail;
    QLabel* m_check;
};

class OptionRowsStep : public QWidget {
    Q_OBJECT
public:
    OptionRowsStep(QList<OnboardingOption> options, std::optional<QString> selected,
                   std::optional<QSet<QString>> selectedSet, std::function<void(const QString&)> pick,
                   QWidget* parent = nullptr);

    // Follows the answers as they change.
    void setSelection(std::optional<QString> selected, std::optional<QSet<QString>> selectedSet);
    // Whether the row of `value` is selected under the rule above.
    static bool isSelected(const QString& value, const std::optional<QString>& selected,
                           const std::optional<QSet<QString>>& selectedSet);

    const QList<OptionRow*>& rows() const { return m_rows; }
    OptionRow* row(const QString& value) const;

private:
    QList<OptionRow*> m_rows;
    std::function<void(const QString&)> m_pick;
};
