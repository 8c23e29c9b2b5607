#pragma once
// The school picker, pushed from Settings: the school stored in the profile under "Your school",
// a search of the backend's school directory while the student types (300 ms after the last
// change), and a tap on a school stores it in the profile and leaves the screen.
//
// The appearance task fills in the stored school once and then loads the list for the empty
// query; typing does not cancel that load, so its answer is applied only while no search has been
// scheduled since it started. A save runs to its end even when the screen goes away.
#include "NetworkKit/UniversityAPI.h"
#include "Platform/Async.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SessionScope;
class FormSection;
class QLabel;
namespace DesignKit {
class SearchField;
}

class UniversityPickerView : public QWidget {
    Q_OBJECT
public:
    using University = NetworkKit::University;
    using OnSaved = std::function<void(const University&)>;

    static constexpr auto kFooter =
        "Your school is used to connect you with classmates. Only your name, major, "
        "and year are ever shown, and only if you turn on the Classmates setting.";
    static constexpr auto kHint = "Search for your university by name, city, or state.";
    static constexpr auto kSearchFailed = "Couldn't load universities. Check your connection and try again.";
    static constexpr auto kSaveFailed = "Couldn't save your school. Please try again.";
    static constexpr qint64 kLimit = 20;

    // `scope`: the signed-in student's, whose profile takes the school.
    explicit UniversityPickerView(std::shared_ptr<SessionScope> scope, OnSaved onSaved = {},
                                  QWidget* parent = nullptr);
    ~UniversityPickerView() override;

    // The wait between the last change of the query and its search (300 ms). For tests.
    static void setDebounceForTesting(std::optional<std::chrono::milliseconds> delay);

    const QString& query() const { return m_query; }
    const QList<University>& results() const { return m_results; }
    const std::optional<University>& current() const { return m_current; }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The search field; typing into it schedules a search.
    DesignKit::SearchField* searchField() const { return m_field; }
    // Sets the query as typing would.
    void setQuery(const QString& text);
    void scheduleSearch(const QString& text);
    // Stores `school` in the profile (a tap on its row). Does nothing while a save runs.
    void save(const University& school);

    // What the sections show, for tests: the header of the results section, the text standing in
    // for an empty list ("Searching…", the hint, the no-match text; empty while schools show), and
    // the rows of each section.
    QString resultsHeader() const;
    QString placeholderText() const;
    QList<QAbstractButton*> resultRows() const;
    QWidget* currentRow() const;
    QLabel* errorLabel() const;

    // "No schools matched “…”."
    static QString noMatchText(const QString& query);

Q_SIGNALS:
    // Emitted after every change of what the screen shows.
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> appear(std::stop_token st);
    QCoro::Task<> prefillCurrent(std::stop_token st);
    // One search; `stillWanted` decides, once the answer is in, whether it may change the list.
    QCoro::Task<> search(QString text, std::stop_token st, std::function<bool()> stillWanted);
    static QCoro::Task<> runSave(QPointer<UniversityPickerView> self, std::shared_ptr<SessionScope> scope,
                                 University school, OnSaved onSaved);
    void render();

    std::shared_ptr<SessionScope> m_scope;
    OnSaved m_onSaved;
    QString m_query;
    QList<University> m_results;
    std::optional<University> m_current;
    bool m_isLoading = false;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;
    quint64 m_scheduled = 0; // searches scheduled so far

    kv::TaskHandle m_appearance;
    kv::TaskHandle m_searchTask;

    DesignKit::SearchField* m_field = nullptr;
    FormSection* m_currentSection = nullptr;
    FormSection* m_resultsSection = nullptr;
    FormSection* m_errorSection = nullptr;
    QLabel* m_placeholder = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_errorDetail = nullptr;
    std::optional<QString> m_errorDetailText;
    QWidget* m_loadingRow = nullptr;
};

// One school: its name and, below, its location; a checkmark ("Selected") at the trailing end when
// it is the student's school. The whole row is the hit area.
class SchoolRow : public QAbstractButton {
    Q_OBJECT
public:
    SchoolRow(const NetworkKit::University& school, bool selected, QWidget* parent = nullptr);
    const QString& schoolId() const { return m_id; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_id;
    bool m_selected;
    bool m_hovered = false;
};
