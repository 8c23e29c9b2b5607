#pragma once
// The card of one owned reward: a header row (the kind's symbol, the name, how many uses are
// left, and "Used" or "Available") over a body chosen by the kind of reward:
//   song      the player with the song's title, genre and lyrics once its audio has arrived;
//             "Generating audio…" while only the song exists; the title, a notice and the lyrics
//             when its audio address cannot be played; otherwise "Generate Song";
//   mnemonic  a preview of the mnemonic that opens it in full, or "Generate Mnemonic";
//   lyrics    the delivered lyrics, or a hint to use the web app;
//   other     a hint to use the web app.
// The card only shows the reward it holds; the three actions are its host's. Every text from the
// backend is plain text. Only an absolute https address (http on this machine) reaches the player.
#include "NetworkKit/GamificationRecords.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class RewardSongPlayer;
class QLabel;
class QVBoxLayout;

class RewardCard : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    RewardCard(NetworkKit::UserRewardItem reward, Action onGenerateMnemonic, Action onGenerateSong,
               Action onShowMnemonicDetail, QWidget* parent = nullptr);

    const NetworkKit::UserRewardItem& reward() const { return m_reward; }
    // A new value for the same reward: the card shows it at once; the lyrics stay open or closed.
    void setReward(NetworkKit::UserRewardItem reward);

    bool lyricsExpanded() const { return m_lyricsExpanded; }
    void setLyricsExpanded(bool expanded);

    // Which body a song reward shows.
    enum class SongBody { player, pending, unplayable, generate };
    static SongBody songBody(const NetworkKit::UserRewardItem& reward);
    // The song's address when it is one the player may load.
    static std::optional<QUrl> songAudioURL(const NetworkKit::UserRewardItem& reward);

    // "1 use left", "0 uses left", "2 / 5 uses"; none without remaining uses or a limit.
    static std::optional<QString> usageText(const NetworkKit::UserRewardItem& reward);
    // "Song reward, Focus Mix, 2 uses left, available".
    static QString summary(const NetworkKit::UserRewardItem& reward);
    // rewardName as sent (empty stays empty); "Reward" when absent.
    static QString displayName(const NetworkKit::UserRewardItem& reward);
    static QString songTitle(const NetworkKit::UserRewardItem& reward);
    static std::optional<QString> songSubtitle(const NetworkKit::UserRewardItem& reward);
    static std::optional<QString> lyricsSubtitle(const NetworkKit::UserRewardItem& reward);
    // The mnemonic's kind as shown on its chip ("Acronym"); empty means no chip.
    static QString mnemonicChipText(const NetworkKit::UserRewardItem& reward);
    // Mnemonic HTML made plain: block ends become line breaks, other tags spaces, the common
    // entities decoded, runs of blanks and blank lines collapsed, the ends trimmed.
    static QString plainText(const QString& html);

    // The parts (for tests and tooling).
    QWidget* header() const { return m_header; }
    QWidget* body() const { return m_body; }
    QString statusText() const;
    RewardSongPlayer* songPlayer() const { return m_player; }
    QAbstractButton* actionButton() const { return m_action; }
    QAbstractButton* lyricsToggle() const { return m_lyricsToggle; }
    QStringList visibleTexts() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* songSection();
    QWidget* mnemonicSection();
    QWidget* lyricsSection();
    QWidget* hint(const QString& text, bool withSymbol);
    void refreshColours();
    // Labels whose colour (or symbol) follows the appearance.
    void tintText(QLabel* label, std::function<QColor(const QWidget*)> colour);
    void tintSymbol(QLabel* label, const QString& symbol, QSize size,
                    std::function<QColor(const QWidget*)> colour);

    NetworkKit::UserRewardItem m_reward;
    Action m_onGenerateMnemonic;
    Action m_onGenerateSong;
    Action m_onShowMnemonicDetail;
    bool m_lyricsExpanded = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_body = nullptr;
    RewardSongPlayer* m_player = nullptr;
    QAbstractButton* m_action = nullptr;
    QAbstractButton* m_lyricsToggle = nullptr;
    QWidget* m_lyricsContent = nullptr;
    QList<std::function<void()>> m_recolour;
};
