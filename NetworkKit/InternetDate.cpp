/*
 * Matches the whole text against one pattern, builds a date and a time from the captured groups,
 * and applies the offset in seconds east of UTC. It returns the moment converted to UTC, or
 * nothing on any mismatch or out-of-range field.
 */
#include "NetworkKit/InternetDate.h"

#include <QRegularExpression>

namespace NetworkKit {

std::optional<QDateTime> parseInternetDateTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return m.captured(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    const QString fraction = m.captured(7);
    // Only the first three fraction digits count, padded on the right: ".5" gives 500 ms and
    // ".123456" gives 123 ms, truncated rather than rounded.
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number(4), number(5), number(6), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offset = 0;
    // An empty "Z" group means the numeric alternative matched, so the sign and the hh and mm
    // groups are filled.
    if (m.captured(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "-05:30" gives -(5*60+30)*60 = -19800.
        offset = (hours * 60 + minutes) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime moment(date, time, Qt::OffsetFromUTC, offset);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

} // namespace NetworkKit
