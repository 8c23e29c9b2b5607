/*
 * Maps each guide card accent to three colours that depend on the palette, and keeps a widget's
 * text colour in step with the palette it inherits. forAccent picks a row of six RGB values.
 * fromRow pairs each light value with its dark one through dynamicColor, and resolver wraps the
 * result so it is resolved against whatever palette is passed at paint time. keepTextColor
 * attaches a TextColorKeeper, an event filter owned by the widget, which reapplies the colour on
 * palette and parent changes.
 */
#include "App/Mnemonics/MnemonicAccentStyle.h"

#include "DesignKit/PlainLabel.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Light and dark pairs for background, border and title, in the order each row in forAccent lists
// them.
struct Row {
    quint32 backgroundLight, backgroundDark, borderLight, borderDark, titleLight, titleDark;
};

MnemonicAccentStyle::Resolver resolver(const DesignKit::DynamicColor& color) {
    return [color](const QPalette& palette) { return color(palette); };
}

MnemonicAccentStyle fromRow(const Row& row) {
    // dynamicColor takes dark first, so each pair is given reversed here.
    return {resolver(MnemonicAccentStyle::dynamicColor(row.backgroundDark, row.backgroundLight)),
            resolver(MnemonicAccentStyle::dynamicColor(row.borderDark, row.borderLight)),
            resolver(MnemonicAccentStyle::dynamicColor(row.titleDark, row.titleLight))};
}

class TextColorKeeper : public QObject {
public:
    TextColorKeeper(QWidget* widget, MnemonicAccentStyle::Resolver color)
        : QObject(widget), m_color(std::move(color)) {
        // As a child of the widget, the keeper is deleted with it.
        widget->installEventFilter(this);
        apply(widget);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            apply(static_cast<QWidget*>(watched));
        // Returning false lets the widget handle the event as usual.
        return false;
    }

private:
    void apply(QWidget* widget) {
        QWidget* parent = widget->parentWidget();
        const QPalette inherited =
            parent && !widget->isWindow() ? parent->palette() : QApplication::palette(widget);
        const QColor color = m_color(inherited);
        const QPalette& own = widget->palette();
        // When all three roles already hold the colour nothing is set, so a later PaletteChange
        // with no new colour stops here.
        if (own.color(QPalette::WindowText) == color && own.color(QPalette::ButtonText) == color &&
            own.color(QPalette::Text) == color)
            return;
        DesignKit::setTextColour(widget, color);
    }

    MnemonicAccentStyle::Resolver m_color;
};

} // namespace

void MnemonicAccentStyle::keepTextColor(QWidget* widget, Resolver color) {
    new TextColorKeeper(widget, std::move(color));
}

DesignKit::DynamicColor MnemonicAccentStyle::dynamicColor(quint32 dark, quint32 light) {
    // The mask drops any other byte: channel(0x123456, 16) takes 0x12, 18/255 ≈ 0.071.
    auto channel = [](quint32 value, int shift) { return double((value >> shift) & 0xFF) / 255.0; };
    return {channel(dark, 16),  channel(dark, 8),  channel(dark, 0),  1.0,
            channel(light, 16), channel(light, 8), channel(light, 0), 1.0};
}

MnemonicAccentStyle MnemonicAccentStyle::forAccent(MnemonicKit::MnemonicAccent accent) {
    using MnemonicKit::MnemonicAccent;
    switch (accent.value()) {
    case MnemonicAccent::orange:
        return fromRow({0xFFF3E0, 0x3A2A12, 0xF0DCC0, 0x5A4220, 0x8A5A00, 0xFFD9A0});
    case MnemonicAccent::green:
        return fromRow({0xE8F5E9, 0x16301A, 0xCDE8CF, 0x2C5230, 0x1B5E20, 0xA5E8AB});
    case MnemonicAccent::blue:
        return fromRow({0xE3F2FD, 0x12283A, 0xC3E0F5, 0x21455F, 0x0D47A1, 0xA0CFF0});
    case MnemonicAccent::purple:
        return fromRow({0xF3E5F5, 0x2A1630, 0xE0CCE6, 0x4A2C52, 0x6A1B9A, 0xE0B0F0});
    case MnemonicAccent::yellow:
        return fromRow({0xFFF9C4, 0x38330F, 0xECE39A, 0x5A521C, 0x7A6A00, 0xF0E08A});
    case MnemonicAccent::neutral:
        // Neutral leaves the switch for the default style below.
        break;
    }
    return {resolver(DesignKit::Color::surfaceSecondary), resolver(DesignKit::Color::separator),
            [](const QPalette& palette) { return palette.color(QPalette::WindowText); }};
}
