#pragma once
// Shows one generated mnemonic: as a guide when the text is HTML, otherwise as selectable
// plain text.
#include <QString>
#include <QWidget>

#include <functional>

class MnemonicContentView : public QWidget {
    Q_OBJECT
public:
    // Builds the guide view for HTML content. The mnemonics module installs its native guide
    // view here; until then the HTML is shown in a MnemonicView of initial height 80.
    using GuideViewFactory = std::function<QWidget*(const QString& rawHTML, QWidget* parent)>;
    static void setGuideViewFactory(GuideViewFactory factory);

    explicit MnemonicContentView(const QString& content, QWidget* parent = nullptr);

    QString content() const { return m_content; }
    // The widget showing the content: the guide view, or the plain-text label.
    QWidget* contentWidget() const { return m_contentWidget; }

    // Whether `content` holds an HTML tag ("<", one or more characters other than ">", ">").
    static bool looksLikeHTML(const QString& content);

private:
    QString m_content;
    QWidget* m_contentWidget = nullptr;
};
