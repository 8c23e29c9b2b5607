/*
 * Builds and opens a destructive-choice QMessageBox. makeDestructiveConfirmation adds a
 * danger-coloured destructive button and a Cancel that takes both Return and Escape.
 * destructiveButton finds that button again by its object name. confirmDestructive runs
 * `onConfirm` when the destructive button is clicked.
 */
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Confirmation.h"

#include "DesignKit/Color.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace DesignKit {

namespace {
// Shared by the builder and destructiveButton; the lookup depends on both using this same name.
constexpr auto kDestructiveName = "destructiveButton";
}

QMessageBox* makeDestructiveConfirmation(QWidget* parent, const QString& title, const QString& message,
                                         const QString& destructiveText, const QString& cancelText) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("destructiveConfirmation"));
    // The box frees itself once answered, so a caller must not keep or delete the returned pointer
    // past that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    // Qt's own informative label is found by its object name; if it is not there, the box keeps
    // its default width.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        // Wide enough that a sentence or two reads in a few lines, not a narrow column.
        informative->setMinimumWidth(360);
    }
    // Window-modal so that open() below blocks only `parent`'s window, without a nested event
    // loop.
    box->setWindowModality(Qt::WindowModal);

    QPushButton* destructive = box->addButton(destructiveText, QMessageBox::DestructiveRole);
    // The box may open under the pointer: the second click of the double-click that asked for it
    // must not confirm.
    ignoreCarriedClick(destructive);
    destructive->setObjectName(QString::fromLatin1(kDestructiveName));
    // Without this the button could become the default when it takes focus, and Return would then
    // confirm.
    destructive->setAutoDefault(false);
    // Resolved once from the box's palette and written into the style sheet text.
    const QColor danger = Color::danger(box);
    destructive->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(danger.name()));

    QPushButton* cancel =
        box->addButton(cancelText.isEmpty() ? QCoreApplication::translate("DesignKit", "Cancel") : cancelText,
                       QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

QPushButton* destructiveButton(const QMessageBox* box) {
    // A null box gives null; findChild searches all descendants.
    return box ? box->findChild<QPushButton*>(QString::fromLatin1(kDestructiveName)) : nullptr;
}

QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& destructiveText, std::function<void()> onConfirm,
                                const QString& cancelText) {
    QMessageBox* box = makeDestructiveConfirmation(parent, title, message, destructiveText, cancelText);
    // The QPointer becomes null if the parent is destroyed. hadParent separates that case from a
    // box that never had a parent.
    QPointer<QWidget> guard = parent;
    const bool hadParent = parent != nullptr;
    // With the box as the context, the connection and its lambda go away with the box.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [box, guard, hadParent, onConfirm = std::move(onConfirm)](QAbstractButton* button) {
                         // Skips any other button, a parent destroyed meanwhile, and an empty
                         // std::function.
                         if (button != destructiveButton(box) || (hadParent && !guard) || !onConfirm)
                             return;
                         onConfirm();
                     });
    // open() returns at once, so this function hands back a box that is still showing.
    box->open();
    return box;
}

} // namespace DesignKit
