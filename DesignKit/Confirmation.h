#pragma once
// Alerts and confirmations are QMessageBox with the screen's own title, message and button
// texts. For a destructive choice use this helper: the destructive button is drawn in the danger
// colour, Cancel is the default button (Return) and Escape cancels.
//
//     DesignKit::confirmDestructive(this, tr("Delete Document?"), tr("This can't be undone."),
//                                   tr("Delete"), [this] { deleteDocument(); });
//
// The box is window-modal over `parent`'s window and deletes itself when answered; `onConfirm`
// runs only when the destructive button was chosen (and not at all if `parent` went meanwhile).
// The texts are shown as plain text.
#include <QString>

#include <functional>

class QMessageBox;
class QPushButton;
class QWidget;

namespace DesignKit {

// Builds the box without showing it (for callers that need more buttons, and for tests).
QMessageBox* makeDestructiveConfirmation(QWidget* parent, const QString& title, const QString& message,
                                         const QString& destructiveText, const QString& cancelText = {});
// The destructive button of a box built above.
QPushButton* destructiveButton(const QMessageBox* box);

// Builds the box, opens it and calls `onConfirm` when the user confirms. Returns the open box.
QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& destructiveText, std::function<void()> onConfirm,
                                const QString& cancelText = {});

} // namespace DesignKit
