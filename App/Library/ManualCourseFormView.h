#pragma once
// "Add a course": creates a course by hand for a student without a syllabus file. The course name
// is the only required field; code, instructor, meeting times and topics (one per line) are
// optional. "Create" saves the class facts (POST /api/class-info), which gives the course its id,
// then asks for its study plan (POST /api/generate-study-plan, the topics as its objectives).
//
//     auto* form = new ManualCourseFormView(this, m_scope, [this](const QString& courseId) { … });
//     form->present();
//
// When the course exists the form calls onCreated with its id and stays open: its owner closes it
// (dismiss()); a form left open would let a second Create save the same course again. While a
// creation runs, Cancel is disabled, Escape and the window's close button are refused, and a
// progress overlay covers the fields. A failed study-plan request still counts as created.
#include "DesignKit/Sheet.h"
#include "NetworkKit/CourseSetupAPI.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ActivitySpinner;
class SessionScope;

class ManualCourseFormView : public DesignKit::Sheet {
    Q_OBJECT
public:
    using OnCreated = std::function<void(const QString& courseId)>;

    ManualCourseFormView(QWidget* over, std::shared_ptr<SessionScope> scope, OnCreated onCreated);

    // ---- state ------------------------------------------------------------------------------
    QString title() const;
    QString code() const;
    QString instructor() const;
    QString meetingTimes() const;
    QString topicsText() const;
    bool isSubmitting() const { return m_isSubmitting; }
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // The name has more than blanks and no creation runs.
    bool canCreate() const;
    // The requests as the fields fill them.
    NetworkKit::ClassInfoRequest classInfoRequest() const;
    NetworkKit::SyllabusInfoRequest syllabusInfoRequest() const;

    // Runs the creation (nothing while one runs); never throws.
    QCoro::Task<> create();

    // ---- widgets (for tests and tooling) ------------------------------------------------------
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* codeField() const { return m_code; }
    QLineEdit* instructorField() const { return m_instructor; }
    QLineEdit* meetsField() const { return m_meets; }
    QPlainTextEdit* topicsField() const { return m_topics; }
    QPushButton* createButton() const { return primaryButton(); }
    QLabel* errorLabel() const { return m_errorLabel; }
    QWidget* overlay() const { return m_overlay; }
    QLabel* statusLabel() const { return m_statusLabel; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    std::shared_ptr<SessionScope> m_scope;
    OnCreated m_onCreated;
    bool m_isSubmitting = false;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_errorMessage;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_instructor = nullptr;
    QLineEdit* m_meets = nullptr;
    QPlainTextEdit* m_topics = nullptr;
    QWidget* m_errorSection = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_overlay = nullptr;
    QLabel* m_statusLabel = nullptr;
    ActivitySpinner* m_barSpinner = nullptr;
};
