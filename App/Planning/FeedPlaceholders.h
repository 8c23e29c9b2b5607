#pragma once
// What the card feeds (Daily Study, For You) show while their cards load: three rounded
// "thin material" panels with shimmering skeleton rows, cut off below rather than squeezed.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
namespace DesignKit {
class InlineErrorView;
}

// The rounded translucent panel behind a feed card (and its placeholders).
class MaterialPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `padding` is the page's horizontal padding, `inset` the panel's own margin and `heroHeight`
// the height of the large skeleton block in the middle of each panel.
QWidget* makeFeedPlaceholders(int padding, int inset, int heroHeight);

// The error page of a feed: the inline error with its Retry, near the top of the page.
QWidget* makeFeedError(int padding, const QString& text, std::function<void()> retry);

// Puts `next` in `column` in place of `current` (which may be null). The old page is deleted
// later: its Retry may be the button whose click is being handled.
void replaceFeedPage(QBoxLayout* column, QWidget* current, QWidget* next);

// The row above a feed's kept cards that says their reload failed ("Couldn't load new cards: "
// and the client's text) with Retry, in the page column; hidden while there is nothing to say.
class ReloadFailureRow : public QWidget {
    Q_OBJECT
public:
    ReloadFailureRow(int padding, std::function<void()> retry, QWidget* parent = nullptr);

    // Says `failure`, or hides the row when there is none.
    void setFailure(const std::optional<QString>& failure);
    // The notice on show (null while hidden).
    DesignKit::InlineErrorView* notice() const;
    static QString text(const QString& failure);

private:
    std::function<void()> m_retry;
    QWidget* m_inner = nullptr;
    QPointer<DesignKit::InlineErrorView> m_notice;
    std::optional<QString> m_shown;
};
