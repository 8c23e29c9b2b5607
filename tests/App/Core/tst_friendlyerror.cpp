// The shared error texts: how failures are sorted and worded for the user.
#include "App/Core/AppVersion.h"
#include "App/Core/FriendlyError.h"
#include "NetworkKit/APIError.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/AppInfo.h"
#include "Platform/Async.h"

#include <QtTest>

#include <stdexcept>

using NetworkKit::APIError;
using Kind = FriendlyError::Kind;

// Registers the exception_ptr and optional<QString> types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A value that QTest accepts for an optional<QString> column needs exactly that type; none and
// text() supply it for absent and present bodies.
const std::optional<QString> none = std::nullopt;
std::optional<QString> text(const QString& s) {
    return s;
}
QString repeat(const QString& s, int n) {
    return s.repeated(n);
}
} // namespace

class TestFriendlyError : public QObject {
    Q_OBJECT
private slots:
    // The rows cover the rules. A string "detail" is shown exactly as sent. Any other body is
    // shown whole, trimmed. An absent, empty or blank body, or an empty detail, falls back to "the
    // server returned <status>". Text longer than 140 characters is cut to 140 and gets an
    // ellipsis.
    void serverErrorText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<QString>("expected");

        QTest::newRow("string detail, exactly as sent")
            << 500 << text(R"({"detail": "  Quiz is locked "})") << "  Quiz is locked ";
        // The detail is not a string here, so the whole body is shown, with its leading spaces and
        // trailing line break trimmed.
        QTest::newRow("detail is an array: whole body")
            << 422 << text("  {\"detail\": [{\"loc\": 1}]}\n") << "{\"detail\": [{\"loc\": 1}]}";
        QTest::newRow("object without detail") << 500 << text(R"({"error":"boom"})") << R"({"error":"boom"})";
        QTest::newRow("detail null: whole body") << 500 << text(R"({"detail":null})") << R"({"detail":null})";
        QTest::newRow("detail is a number") << 400 << text(R"({"detail":7})") << R"({"detail":7})";
        QTest::newRow("plain text trimmed")
            << 503 << text(" \n Service down for upkeep \n") << "Service down for upkeep";
        QTest::newRow("bare JSON string is not an object")
            << 500 << text(R"("just text")") << R"("just text")";
        QTest::newRow("JSON array body") << 500 << text("[1,2]") << "[1,2]";
        QTest::newRow("absent body") << 500 << none << "the server returned 500";
        QTest::newRow("empty body") << 500 << text("") << "the server returned 500";
        QTest::newRow("empty detail") << 500 << text(R"({"detail":""})") << "the server returned 500";
        QTest::newRow("blank body") << 502 << text("  \n ") << "the server returned 502";
        QTest::newRow("status -1") << -1 << none << "the server returned -1";

        // The string ends in "b" so the test can see exactly where the cut falls.
        const QString d140 = repeat("a", 139) + "b";
        QTest::newRow("140 characters kept whole")
            << 500 << text(QStringLiteral(R"({"detail":"%1"})").arg(d140)) << d140;
        // The detail is 141 characters: the first 140 are kept and U+2026 is appended.
        QTest::newRow("141 characters cut with an ellipsis")
            << 500 << text(QStringLiteral(R"({"detail":"%1c"})").arg(d140)) << d140 + QChar(0x2026);
        // Flags are two code points each (four UTF-16 units) but one character to the reader.
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        // 140 flags are 560 UTF-16 units, yet they are kept whole, because the limit counts
        // characters as the reader sees them.
        QTest::newRow("140 flags kept whole") << 500 << text(repeat(flag, 140)) << repeat(flag, 140);
        QTest::newRow("141 flags cut after 140")
            << 500 << text(repeat(flag, 141)) << repeat(flag, 140) + QChar(0x2026);
        // "e" followed by a combining acute accent counts as one character, so 141 of them are cut
        // after the 140th.
        const QString accented = QStringLiteral("e\u0301");
        QTest::newRow("combining accents count once")
            << 500 << text(repeat(accented, 141)) << repeat(accented, 140) + QChar(0x2026);
        // The detail is a tab, 130 x's, a line break, 9 spaces and 5 y's, which is 146 characters.
        // The first 140 end with the line break and 8 spaces. The expected text drops the tab and
        // the spaces but keeps the line break before the ellipsis.
        QTest::newRow("spaces at the cut are removed, line breaks kept")
            << 500 << text(R"({"detail":"\t)" + repeat("x", 130) + R"(\n)" + repeat(" ", 9) + R"(yyyyy"})")
            << repeat("x", 130) + "\n" + QChar(0x2026);
        // The body has no detail, so the cut counts from "<html>": its 6 characters plus 134 z's
        // make the 140 that are kept.
        QTest::newRow("HTML error page shows its first 140 characters")
            << 502 << text("<html>" + repeat("z", 200) + "</html>")
            << "<html>" + repeat("z", 134) + QChar(0x2026);
    }
    // The leading :: reaches the free function, which shares its name with this slot.
    void serverErrorText() {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, body);
        QFETCH(QString, expected);
        QCOMPARE(::serverErrorText(status, body), expected);
    }

    // An empty QString counts as no body, while a string detail comes back untrimmed.
    void serverErrorDetailIsAbsentWithoutBody() {
        QCOMPARE(serverErrorDetail(std::nullopt), std::nullopt);
        QCOMPARE(serverErrorDetail(QString()), std::nullopt);
        QCOMPARE(serverErrorDetail(QStringLiteral(R"({"detail":" x "})")), std::optional<QString>(" x "));
    }

    void friendlyErrorMessage_data() {
        QTest::addColumn<std::exception_ptr>("error");
        // The kind is stored and compared as an int.
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<QString>>("standard");

        // A null exception_ptr gives noDetail with no standard text.
        QTest::newRow("no error") << std::exception_ptr() << int(Kind::noDetail) << none;
        // 404 always means notFound, whatever detail the body carries.
        QTest::newRow("404 ignores its body")
            << std::make_exception_ptr(APIError::server(404, QStringLiteral(R"({"detail":"No such quiz"})")))
            << int(Kind::notFound) << text("the server couldn't find it");
        QTest::newRow("429") << std::make_exception_ptr(APIError::server(429, QStringLiteral("slow down")))
                             << int(Kind::rateLimited) << text("we're rate limited right now");
        QTest::newRow("unauthorized") << std::make_exception_ptr(APIError::unauthorized())
                                      << int(Kind::signedOut) << text("you're signed out");
        // A decoding failure from the client gives noDetail. The same kind of error thrown
        // elsewhere (the later DecodingError row) is worded as a message.
        QTest::newRow("decoding failure")
            << std::make_exception_ptr(APIError::decoding("bad key")) << int(Kind::noDetail) << none;
        QTest::newRow("500 with a string detail")
            << std::make_exception_ptr(
                   APIError::server(500, QStringLiteral(R"({"detail":"Course is archived"})")))
            << int(Kind::message) << text("Course is archived");
        QTest::newRow("status -1") << std::make_exception_ptr(APIError::server(-1)) << int(Kind::message)
                                   << text("the server returned -1");
        QTest::newRow("transport: the transfer's own words")
            << std::make_exception_ptr(
                   APIError::transport("Connection refused", QNetworkReply::ConnectionRefusedError))
            << int(Kind::message) << text("Connection refused");
        QTest::newRow("other error: its own description")
            << std::make_exception_ptr(std::runtime_error("Disk is full")) << int(Kind::message)
            << text("Disk is full");
        QTest::newRow("a decoding error outside the client is just another error")
            << std::make_exception_ptr(NetworkKit::DecodingError("bad manifest")) << int(Kind::message)
            << text("bad manifest");
        // kv::Cancelled has no kind of its own; it is worded as a message with fixed text.
        QTest::newRow("cancellation has no case of its own")
            << std::make_exception_ptr(kv::Cancelled()) << int(Kind::message)
            << text("the operation was cancelled");
        // A thrown value that is not an exception still gets a generic message.
        QTest::newRow("not even an exception")
            << std::make_exception_ptr(42) << int(Kind::message) << text("something unexpected went wrong");
    }
    void friendlyErrorMessage() {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, kind);
        QFETCH(std::optional<QString>, standard);
        const FriendlyError result = ::friendlyErrorMessage(error);
        QCOMPARE(int(result.kind()), kind);
        QCOMPARE(result.standardText(), standard);
        // messageText is present exactly when the kind is message.
        QCOMPARE(result.messageText().has_value(), kind == int(Kind::message));
    }

    void composedMessagesEndAsSentences() {
        // How screens use the pieces: prefix + wording, finished as a sentence.
        const auto compose = [](const FriendlyError& e) {
            return ::sentenceWithFullStop(QStringLiteral("Couldn't save your score: ") +
                                          e.standardText().value_or(QString()));
        };
        QCOMPARE(compose(FriendlyError::notFound()),
                 QStringLiteral("Couldn't save your score: the server couldn't find it."));
        const FriendlyError cut =
            ::friendlyErrorMessage(std::make_exception_ptr(APIError::server(500, repeat("w", 200))));
        QVERIFY(compose(cut).endsWith(QChar(0x2026)));
        // The detail " Try again " is kept as sent, so two spaces follow the colon. Its trailing
        // space is trimmed before the full stop.
        QCOMPARE(compose(::friendlyErrorMessage(std::make_exception_ptr(
                     APIError::server(500, QStringLiteral(R"({"detail":" Try again "})"))))),
                 QStringLiteral("Couldn't save your score:  Try again."));
    }

    // The rows show the rules: both ends are trimmed, and "." is added unless the text already
    // ends in ".", "!", "?" or "…". A closing quote does not count as an ending, and blank input
    // gives an empty string rather than a lone full stop.
    void sentenceWithFullStop_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adds a full stop") << "  the server returned 500 \n"
                                          << "the server returned 500.";
        QTest::newRow("keeps .") << "Done."
                                 << "Done.";
        QTest::newRow("keeps !") << "Saved!"
                                 << "Saved!";
        QTest::newRow("keeps ?") << " Retry?"
                                 << "Retry?";
        QTest::newRow("keeps …") << QStringLiteral("Cut here\u2026") << QStringLiteral("Cut here\u2026");
        QTest::newRow("blanks only") << " \t\n "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("ends in a quote") << "Said \"hi\""
                                         << "Said \"hi\".";
    }
    void sentenceWithFullStop() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::sentenceWithFullStop(input), expected);
    }

    // The version is read from CFBundleShortVersionString and used unchanged. If that key is
    // missing or not text, the result is "0"; CFBundleVersion is not used in its place.
    void appVersionString_data() {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("marketing version unchanged")
            << QVariantMap{{"CFBundleShortVersionString", "2.3.1 beta"}} << "2.3.1 beta";
        QTest::newRow("missing") << QVariantMap{{"CFBundleVersion", "7"}} << "0";
        QTest::newRow("not a text") << QVariantMap{{"CFBundleShortVersionString", 5}} << "0";
    }
    void appVersionString() {
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        // Injected values replace the app's info for the check, and clearing them afterwards stops
        // them leaking into later rows.
        kv::AppInfo::setValuesForTesting(values);
        QCOMPARE(::appVersionString(), expected);
        kv::AppInfo::setValuesForTesting({});
    }
};

QTEST_GUILESS_MAIN(TestFriendlyError)
#include "tst_friendlyerror.moc"
