#pragma once
// "Where does this go?": the sheet in which the student files an upload under one of their courses
// or under "No course" (the backend then checks the file for a syllabus).
//
//     auto* sheet = new UploadDestinationSheet(this, filename, courseOptions,
//                                              [](std::optional<QString> courseId) { … },
//                                              [] { … });
//     sheet->present();
//
// The sheet does not close itself when a choice is made: its owner closes it (dismiss()) in both
// callbacks. "Cancel" calls onCancel; Escape and the window's close button only dismiss the sheet
// (the owner watches `dismissed`).
#include "DesignKit/Sheet.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

// One choice of the sheet: a symbol, a title and an optional subtitle; the whole row is the button.
class UploadDestinationRow : public QAbstractButton {
    Q_OBJECT
public:
    UploadDestinationRow(const QString& symbol, const QString& title, const QString& subtitle = {},
                         QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    QString m_symbol;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    bool m_hovered = false;
};

class UploadDestinationSheet : public DesignKit::Sheet {
    Q_OBJECT
public:
    struct Course {
        QString id;
        QString label;
        friend bool operator==(const Course&, const Course&) = default;
    };
    using OnChoose = std::function<void(std::optional<QString>)>;
    using OnCancel = std::function<void()>;

    UploadDestinationSheet(QWidget* over, QString filename, QList<Course> courses, OnChoose onChoose,
                           OnCancel onCancel);

    QString filename() const { return m_filename; }
    const QList<Course>& courses() const { return m_courses; }

    // The rows, first "No course", then one per course in the given order.
    UploadDestinationRow* noCourseRow() const { return m_noCourse; }
    QList<UploadDestinationRow*> courseRows() const { return m_courseRows; }
    QLabel* filenameLabel() const { return m_filenameLabel; }

private:
    QString m_filename;
    QList<Course> m_courses;
    OnChoose m_onChoose;
    OnCancel m_onCancel;
    QLabel* m_filenameLabel = nullptr;
    UploadDestinationRow* m_noCourse = nullptr;
    QList<UploadDestinationRow*> m_courseRows;
};
