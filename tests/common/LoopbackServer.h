#pragma once
// An HTTP server of a test's own on 127.0.0.1 (port chosen by the system) with
// scripted answers: each request gets the answer of its index (the last one
// repeats), sent as steps of bytes after a delay each, then the connection is
// closed or kept for the next request. It runs on the thread's event loop, so
// the loop that waits for a download serves it. No other address is used.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

struct TAnswerStep {
    QByteArray Bytes;
    int DelayMs = 0;  // waited before the bytes are sent
};

struct TAnswer {
    std::vector<TAnswerStep> Steps;
    // Close the connection after the last step; otherwise read the next request.
    bool Close = true;
};

// The head of an answer; a negative length sends no Content-Length.
inline QByteArray AnswerHead(int status, const char* reason, qint64 contentLength,
                             const QByteArray& extraHeaders = {})
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    if (contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += extraHeaders;
    head += "\r\n";
    return head;
}

// A whole answer sent at once.
inline TAnswer WholeAnswer(int status, const char* reason, const QByteArray& body,
                           const QByteArray& extraHeaders = {})
{
    return TAnswer{{{AnswerHead(status, reason, body.size(), extraHeaders) + body, 0}}, true};
}

class TLoopbackServer : public QObject {
public:
    TLoopbackServer()
    {
        FServer.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection())
                Serve(socket);
        });
    }

    std::vector<TAnswer> Answers;
    // The heads of the requests received, in order.
    std::vector<QByteArray> Requests;

    quint16 Port() const { return FServer.serverPort(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
    }
    int RequestCount() const { return static_cast<int>(Requests.size()); }

private:
    void Serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto busy = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, busy] {
            *buffer += socket->readAll();
            if (!*busy)
                NextRequest(socket, buffer, busy);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void NextRequest(QTcpSocket* socket, const std::shared_ptr<QByteArray>& buffer,
                     const std::shared_ptr<bool>& busy)
    {
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end + 4);
        buffer->remove(0, end + 4);
        const size_t index = Requests.size();
        Requests.push_back(head);
        if (Answers.empty())
            return;
        *busy = true;
        Send(socket, Answers[std::min(index, Answers.size() - 1)], 0, buffer, busy);
    }

    void Send(QTcpSocket* socket, TAnswer answer, size_t step,
              const std::shared_ptr<QByteArray>& buffer, const std::shared_ptr<bool>& busy)
    {
        if (step == answer.Steps.size()) {
            *busy = false;
            if (answer.Close)
                socket->disconnectFromHost();
            else
                NextRequest(socket, buffer, busy);
            return;
        }
        const QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.Steps[step].DelayMs, socket,
                           [this, guard, answer, step, buffer, busy] {
                               if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                                   return;
                               guard->write(answer.Steps[step].Bytes);
                               guard->flush();
                               Send(guard, answer, step + 1, buffer, busy);
                           });
    }

    QTcpServer FServer;
};
