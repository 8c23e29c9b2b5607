#pragma once
// The page column of every section screen: content at most a fixed width, centred in the window
// (vertically too when it is shorter than the window), on the grouped page background.
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

namespace DesignKit {

enum class PageWidth : std::uint8_t { narrow, medium, wide, standard };

inline constexpr std::array<double, 4> kPageWidths{672, 768, 896, 820};
constexpr double maxContentWidth(PageWidth width) {
    return kPageWidths[std::size_t(width)];
}

// Lays out one item: width min(offered, maximum), centred; full height when the item wants to
// grow vertically (lists, scroll areas), otherwise its preferred height, centred vertically.
class PageWidthLayout : public QLayout {
    Q_OBJECT
public:
    explicit PageWidthLayout(PageWidth width, QWidget* parent = nullptr);
    ~PageWidthLayout() override;

    PageWidth pageWidth() const { return m_width; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    PageWidth m_width;
    QLayoutItem* m_item = nullptr;
};

// The page: paints the grouped background and holds `content` in a PageWidthLayout. Scroll areas
// given as content lose their own frame and backdrop so the page shows through.
class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(QWidget* content, PageWidth width, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    PageWidth pageWidth() const { return m_width; }
    // Gives the content the page's whole width (content holding a page scroll area that spans the
    // section, whose other rows keep the column themselves, see atPageWidth).
    void setFullWidth(bool fullWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_content;
    PageWidth m_width;
};

// Wraps a section screen's content in its page.
PageView* pageLayout(QWidget* content, PageWidth width);

} // namespace DesignKit
