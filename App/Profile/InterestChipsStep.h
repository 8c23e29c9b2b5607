#pragma once
// The chips of the interests question: one section per catalog category, in catalog order, with
// an upper-case header and the category's items as capsules in a wrapping row. A chip toggles the
// item under its own category in the model; what it shows follows the model's answers.
#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class OnboardingFlowModel;

class OnboardingChip : public QAbstractButton {
    Q_OBJECT
public:
    OnboardingChip(const QString& item, const QString& category, QWidget* parent = nullptr);
    const QString& item() const { return m_item; }
    const QString& category() const { return m_category; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_item;
    QString m_category;
};

class InterestChipsStep : public QWidget {
    Q_OBJECT
public:
    explicit InterestChipsStep(OnboardingFlowModel* model, QWidget* parent = nullptr);

    OnboardingChip* chip(const QString& category, const QString& item) const;
    const QList<OnboardingChip*>& chips() const { return m_chips; }

private:
    void render();

    QPointer<OnboardingFlowModel> m_model;
    QList<OnboardingChip*> m_chips;
};
