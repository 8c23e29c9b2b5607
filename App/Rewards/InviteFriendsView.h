#pragma once
// The referral invite screen, pushed from Settings: the student's referral code (a click copies
// it), a button that hands the invitation with their referral link to the share dialog, and how
// many invitations were sent and how many friends joined.
//
// The statistics load each time the screen comes into view until one load has succeeded; a load
// cut short by the screen going away counts as a failure, so the next appearance tries again.
#include "App/Mnemonics/ActivityView.h"
#include "NetworkKit/ReferralAPI.h"
#include "Platform/Async.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class SessionScope;
class FormSection;
class QLabel;
class QPushButton;

class InviteFriendsView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kLoadFailed =
        "Couldn't load your invite code. Check your connection and try again.";
    static constexpr auto kShareIntro = "I'm using Kestrovanthel to study — it turns my course material into "
                                        "quizzes, flashcards and study plans.";

    explicit InviteFriendsView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~InviteFriendsView() override;

    // How long the copy icon shows the checkmark (2 s). For tests.
    static void setCopyResetDelayForTesting(std::optional<std::chrono::milliseconds> delay);

    const std::optional<NetworkKit::ReferralStatsDTO>& stats() const { return m_stats; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showShareSheet() const { return m_showShareSheet; }
    bool didCopy() const { return m_didCopy; }

    void shareInvite();
    void copyCode();
    // The share dialog's one item, or nothing before the statistics have loaded.
    std::optional<QString> shareMessage() const;
    // "AB12" → "A B 1 2": one user-perceived character at a time.
    static QString spokenCode(const QString& code);

    QPushButton* shareButton() const { return m_share; }
    QAbstractButton* codeButton() const { return m_code; }
    // The symbol the copy icon shows ("doc.on.doc" or "checkmark").
    QString copySymbol() const;
    // The count shown in the statistics row `label`, or empty when the row is absent.
    QString statValue(const QString& label) const;
    QWidget* loadingRow() const;
    QLabel* errorLabel() const;
    ActivityView* shareSheet() const { return m_sheet.data(); }

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<> load(QPointer<InviteFriendsView> self, std::stop_token st);
    QWidget* statRow(const QString& label, qint64 count);
    void render();

    std::shared_ptr<SessionScope> m_scope;
    std::optional<NetworkKit::ReferralStatsDTO> m_stats;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_showShareSheet = false;
    bool m_didCopy = false;

    kv::TaskHandle m_appearance;
    FormSection* m_codeSection = nullptr;
    FormSection* m_statsSection = nullptr;
    FormSection* m_loadingSection = nullptr;
    FormSection* m_errorSection = nullptr;
    QPushButton* m_share = nullptr;
    QAbstractButton* m_code = nullptr;
    QLabel* m_codeText = nullptr;
    QLabel* m_copyIcon = nullptr;
    QLabel* m_error = nullptr;
    QPointer<ActivityView> m_sheet;
};
