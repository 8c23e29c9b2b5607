#pragma once
// The "Listen" screen: plays a whole document aloud through the DocumentNarrationPlayer it owns.
// It starts the player's load the first time it is shown (and again after it went away), stops
// the player when it goes away (popped, or covered by another page), and shows one of three
// states: preparing, unavailable (the player's failure text), or the player controls with the
// progress bar, the segment row with the speed menu and the Play/Pause/Replay button.
//
// Minimising the window is no going away: narration goes on in the background.
#include "App/Reading/DocumentNarrationPlayer.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QStackedWidget;
class QToolButton;
class PlaybackSpeedControl;

namespace DesignKit {
class EmptyStateView;
class LineLimitedLabel;
} // namespace DesignKit

class NarrationWaveformHeader;

class DocumentNarrationScreen : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `player`, a new one.
    DocumentNarrationScreen(QString documentId, QString title, DocumentNarrationPlayer* player,
                            QWidget* parent = nullptr);
    ~DocumentNarrationScreen() override;

    // Starts the load unless the player already has one (running or finished).
    void startNarration();
    // Cancels the load and releases the audio.
    void stopNarration();

    QString documentId() const { return m_documentId; }
    QString title() const { return m_title; }
    DocumentNarrationPlayer* player() const { return m_player; }

    // "Segment 1 of 5": the first number is at most the second.
    static QString segmentText(int currentIndex, int totalSegments);

    // What is on screen (tests and tooling).
    bool isHeaderPulsing() const;
    QWidget* badge() const { return m_badge; }
    QToolButton* mainButton() const { return m_mainButton; }
    QString mainButtonSymbol() const { return m_mainSymbol; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void updateMargins();
    void refreshColours();

    QString m_documentId;
    QString m_title;
    DocumentNarrationPlayer* m_player;

    QVBoxLayout* m_column;
    NarrationWaveformHeader* m_header;
    DesignKit::LineLimitedLabel* m_titleLabel;
    QStackedWidget* m_phaseSection;
    QWidget* m_preparing;
    QWidget* m_unavailableHolder;
    QPointer<DesignKit::EmptyStateView> m_unavailable;
    QString m_unavailableText;
    QWidget* m_controls;
    QProgressBar* m_progress;
    QLabel* m_segmentLabel;
    PlaybackSpeedControl* m_speedControl;
    QToolButton* m_mainButton;
    QString m_mainSymbol;
    QWidget* m_badge;
    QLabel* m_badgeSymbol;
    QLabel* m_badgeText;
    QLabel* m_preparingCaption;
};
