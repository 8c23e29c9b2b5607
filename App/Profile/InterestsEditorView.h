#pragma once
// The screen on which a student picks interests from the catalog and a background, then saves
// them on the device and to the backend profile. Two forms:
//  - first run (showsSkip): presented once as a sheet titled "Your interests", with "Skip" at the
//    leading end of the sheet's bar and the primary button "Save & continue";
//  - Settings: a page titled "Interests" with the primary button "Save".
// It starts from what the device has stored, reloading it every time it is shown; it never reads
// the backend profile.
//
// A save outlives the screen: the picks are stored at once and the profile request keeps going
// after the screen is closed; its success still marks the prompt as dealt with.
#include "App/Profile/InterestSelectionStore.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class SessionScope;
class InterestChip;
namespace DesignKit {
class Sheet;
}
class QLabel;
class QSettings;

class InterestsEditorView : public QWidget {
    Q_OBJECT
public:
    using Selections = InterestSelectionStore::Selections;

    static constexpr auto kIntroText =
        "Pick a few things you're into. We'll use them to explain ideas and build "
        "mnemonics around what you already know.";
    static constexpr auto kSaveFailedText = "Couldn't save your interests. Please try again.";

    // `scope`: the signed-in student's, whose profile a save updates. `onFinished` runs after a
    // successful save and after Skip, before the screen dismisses itself. `defaults` is the
    // application's preferences store (not owned); without one the editor uses the standard
    // QSettings of the application.
    InterestsEditorView(std::shared_ptr<SessionScope> scope, bool showsSkip,
                        std::function<void()> onFinished = {}, QSettings* defaults = nullptr,
                        QWidget* parent = nullptr);
    ~InterestsEditorView() override;

    // The one-time prompt: a sheet over `over`'s window titled "Your interests" with "Skip" at the
    // leading end of its bar, holding the first-run form. The caller presents it.
    static DesignKit::Sheet* makePromptSheet(QWidget* over, std::shared_ptr<SessionScope> scope,
                                             QSettings* defaults);

    bool showsSkip() const { return m_showsSkip; }
    // "Your interests" (first run) or "Interests" (Settings); also the widget's window title.
    QString title() const;
    // "Save & continue" (first run) or "Save".
    QString primaryTitle() const;

    const Selections& selections() const { return m_selections; }
    const std::optional<QString>& background() const { return m_background; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // Reloads the picks and the background from the store (done on every show).
    void load();
    void toggleItem(const QString& item, const QString& category);
    void toggleBackground(const QString& option);
    // Marks the prompt as dealt with and closes the screen, dropping unsaved picks.
    void skip();
    // Stores the picks and the background, then PUTs them to the profile.
    void save();

    // The "Skip" text button (first-run form only, else null). The presenting sheet puts it at the
    // leading end of its bar, which then owns it.
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* primaryButton() const { return m_primary; }
    QLabel* errorLabel() const { return m_error; }
    QList<InterestChip*> backgroundChips() const { return m_backgroundChips; }
    // The chip of `item` in `category` (null when the catalog has none).
    InterestChip* chip(const QString& category, const QString& item) const;

    // How the screen closes itself; by default it pops itself from its navigation stack or
    // dismisses the sheet (else the dialog or window) it sits in.
    void setDismissAction(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }

Q_SIGNALS:
    void isSavingChanged(bool saving);
    // Emitted when a save ended: `succeeded` false leaves the failure line on screen.
    void saveFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SettingsRef;
    void build();
    QWidget* makeSection(const QString& title, const QString& symbol, QWidget* parent);
    void render();
    void restyle();
    void setSaving(bool saving);
    void finishSave(bool succeeded);
    void dismiss();
    static QCoro::Task<> runSave(QPointer<InterestsEditorView> self, std::shared_ptr<SessionScope> scope,
                                 std::shared_ptr<SettingsRef> settings, std::optional<QString> userId,
                                 NetworkKit::UserProfileUpdateDTO body);

    std::shared_ptr<SessionScope> m_scope;
    bool m_showsSkip;
    std::function<void()> m_onFinished;
    std::function<void()> m_dismiss;
    std::shared_ptr<SettingsRef> m_settings;

    Selections m_selections;
    // Whether the screen opened with picks: without any, and without any made here, a save leaves
    // the profile's interests alone instead of sending an empty list nobody chose.
    bool m_openedWithPicks = false;
    std::optional<QString> m_background;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;

    QLabel* m_intro = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_primary = nullptr;
    QPointer<QPushButton> m_skip;
    QWidget* m_spinner = nullptr;
    QList<InterestChip*> m_backgroundChips;
    QList<std::pair<QString, InterestChip*>> m_itemChips; // category, chip
    QList<std::pair<QLabel*, QString>> m_headerIcons;     // icon label, symbol
};
