#pragma once
// A loopback port where nothing listens, for as long as the object lives: a socket holds the port
// without sharing it, so connections to it are refused and no other process (another test, another
// run of the suite) can start listening there meanwhile, as it could on a port a test found free
// and let go.
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace kvtest {

class ClosedPort {
public:
    ClosedPort() { m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }
    // 0 when no port could be held.
    quint16 port() const { return m_socket.localPort(); }
    // http://127.0.0.1:<port>
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

private:
    QTcpSocket m_socket;
};

} // namespace kvtest
