#pragma once
// The source pickers shared by the two generation screens (mnemonic and study song): the
// menu-field row that every course, document and option menu shows as its face, the field box
// shown in the document section while the list loads ("Loading your documents…") or when it has
// nothing to offer, and the load guard with the one bootstrap request both screens make when
// they were handed no documents. Each screen keeps its own state and its own course filter; this
// file only draws and fetches.
//
// Usage (inside a screen):
//
//   using namespace GenerationSourcePickers;
//   // Build once:
//   m_coursePicker = new MenuFieldButton(tr("Course, "), tr("Double tap to change the course."));
//   connect(m_coursePicker, &MenuFieldButton::chosen, this, [this](int index) {
//       // index into the titles last given to setItems (0 = "All courses" here)
//   });
//   m_loadingRow = new LoadingRow;   // spinner + "Loading your documents…"
//   m_emptyRow = new EmptyRow;       // a footnote text in a field box
//
//   // In render():
//   QStringList titles{tr("All courses")};
//   for (const CourseSummary& c : m_courses) titles << c.displayName();
//   m_coursePicker->setItems(titles);                  // rebuilds the menu only when changed
//   m_coursePicker->setLabel(selectedCourseLabel());   // the face text and the accessible name
//   m_emptyRow->setText(emptyDocumentsText(m_documents.isEmpty()));
//
//   // Loading (run each time the screen is shown):
//   if (!shouldLoadDocuments(m_isLoadingDocuments, m_documents)) co_return;
//   m_isLoadingDocuments = true;  render();
//   try { BootstrapResponse answer = co_await fetchBootstrap(st); if (!self) co_return; … }
//   catch (...) { … loadErrorText(std::current_exception()) … }
//
// The face is a QToolButton with an instant-popup QMenu: Space, Return or a click opens the menu,
// the row is focusable and shows a focus ring. Its accessible name is the prefix followed by the
// face text ("Course, All courses"); its accessible description carries the hint.
#include "NetworkKit/APIClient.h"
#include "NetworkKit/DocumentRecords.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <exception>
#include <stop_token>

class QLabel;
class QMenu;

namespace GenerationSourcePickers {

// The menu-field row: the given text (one line, elided), a flexible gap and an up-down chevron,
// padded 10 on a rounded field box; the whole row opens its menu.
class MenuFieldButton : public QToolButton {
    Q_OBJECT
public:
    // `accessiblePrefix` is put before the face text in the accessible name ("Course, ");
    // `accessibleHint` becomes the accessible description.
    explicit MenuFieldButton(QString accessiblePrefix = {}, QString accessibleHint = {},
                             QWidget* parent = nullptr);

    // The face text (the screen's pickerLabel); also updates the accessible name.
    void setLabel(const QString& text);
    QString label() const;

    // The menu's entries, one plain action per title, in order. No entry is checked: the face
    // shows the current choice. Rebuilds the menu only when the titles changed.
    void setItems(const QStringList& titles);
    QStringList items() const;

    // Chooses entry `index` as a click on it would (tests, keyboard shortcuts).
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // An entry of the menu was chosen.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QString m_prefix;
    QMenu* m_menu = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_chevron = nullptr;
    QString m_label;
    QStringList m_items;
};

// A rounded field box (radius 10, the secondary surface colour) padded 10 on every edge.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Labels drawn in the secondary foreground colour of the current palette.
    void addSecondaryLabel(QLabel* label);

private:
    QList<QLabel*> m_secondary;
};

// The document section while the list loads: a small spinner and "Loading your documents…".
class LoadingRow : public FieldBox {
public:
    explicit LoadingRow(QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_text = nullptr;
};

// The document section when there is nothing to choose: one footnote text in a field box.
class EmptyRow : public FieldBox {
public:
    explicit EmptyRow(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* m_text = nullptr;
};

// "No documents found. Upload a document in the Library tab first." when the screen has no
// documents at all, else "No documents in this course. Pick a different course or upload one.".
QString emptyDocumentsText(bool noDocumentsAtAll);

// The load guard: a screen asks for the bootstrap list only while no load runs and it holds no
// documents (the handed-over list, or an earlier load, stays; there is no refresh).
bool shouldLoadDocuments(bool isLoadingDocuments, const QList<NetworkKit::DocumentItem>& documents);

// GET /api/bootstrap through `client`; throws what the client throws.
QCoro::Task<NetworkKit::BootstrapResponse> fetchBootstrap(NetworkKit::APIClient client,
                                                          std::stop_token st = {});

// "Couldn't load your documents: " followed by the error's own description.
QString loadErrorText(std::exception_ptr error);

} // namespace GenerationSourcePickers
