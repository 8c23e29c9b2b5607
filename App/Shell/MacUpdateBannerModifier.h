#pragma once
// Adds the update offer to a content widget: owns one MacUpdateChecker, checks when the content
// is first shown and whenever the application becomes active again, and lays the banner over
// the bottom edge of the content while an update is offered.
#include "App/Shell/MacUpdateChecker.h"
#include "Platform/Async.h"

#include <QObject>
#include <QPointer>

class MacUpdateBanner;
class QPropertyAnimation;
class QWidget;

class MacUpdateBannerModifier : public QObject {
    Q_OBJECT
public:
    // Attaches to `content` and lives as long as it does.
    explicit MacUpdateBannerModifier(QWidget* content);
    ~MacUpdateBannerModifier() override;

    MacUpdateChecker* checker() const { return m_checker; }
    // The banner while an update is offered (it may still be sliding out after "Later").
    MacUpdateBanner* banner() const { return m_banner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void syncBanner();
    QRect shownGeometry() const;
    void animateOut(MacUpdateBanner* banner);

    QWidget* m_content;
    MacUpdateChecker* m_checker;
    QPointer<MacUpdateBanner> m_banner;
    kv::TaskHandle m_firstCheck;
    bool m_shown = false;
    Qt::ApplicationState m_lastState;
};
