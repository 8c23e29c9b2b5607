#pragma once
// The launch splash: brand gradient, logo, wordmark and tagline, revealed with a small spring.
#include <QWidget>

class QGraphicsOpacityEffect;

class SplashView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double revealProgress READ revealProgress WRITE setRevealProgress)
public:
    explicit SplashView(QWidget* parent = nullptr);
    bool revealed() const { return m_revealed; }
    double revealProgress() const { return m_progress; }
    void setRevealProgress(double p);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_revealed = false;
    double m_progress = 0; // 0: scale 0.92, transparent; 1: full size, opaque
};

// Lays a splash over `content` for at least `minimumDisplay`, then fades it out over 0.45 s.
// The content is created and works underneath from the start.
class RootSplashContainer : public QWidget {
    Q_OBJECT
public:
    RootSplashContainer(QWidget* content, std::chrono::milliseconds minimumDisplay, QWidget* parent = nullptr);
    ~RootSplashContainer() override;

    bool splashVisible() const { return m_splashVisible; }
    QWidget* content() const { return m_content; }
    SplashView* splash() const { return m_splash; }

Q_SIGNALS:
    void splashHidden();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void hideSplash();

    QWidget* m_content;
    SplashView* m_splash;
    bool m_splashVisible = true;
};
