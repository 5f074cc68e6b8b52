#include "map/controls/MapDownload.h"

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

int TMapDownload::TimeoutMs = TMapDownload::DefaultTimeoutMs;

TMapDownload::TMapDownload() = default;

TMapDownload::~TMapDownload() { Abort(); }

void TMapDownload::Fail(const QString& why)
{
    if (FError.isEmpty())
        FError = why;
    if (FReply)
        FReply->abort();
}

void TMapDownload::Abort()
{
    if (FReply)
        Fail(QStringLiteral("the download was abandoned"));
}

void TMapDownload::ReadBody()
{
    if (!FReply || !FError.isEmpty() || !FReply->isOpen())
        return;
    char buffer[64 * 1024];
    bool read = false;
    for (;;) {
        const qint64 n = FReply->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        read = true;
        if (FReceived + n > MaxBodyBytes) {
            Fail(QStringLiteral("the body passes 4 GiB"));
            return;
        }
        if (FFile->write(buffer, n) != n) {
            Fail(QStringLiteral("the cache file cannot be written: ") + FFile->errorString());
            return;
        }
        FReceived += n;
    }
    if (read && FProgress)
        FProgress(FReceived, FTotal);
}

bool TMapDownload::Get(const QUrl& address, const QString& target, const TMapProxy& proxy,
                       const TProgress& progress)
{
    FError.clear();
    FReceived = 0;
    FTotal = 0;
    FAuthGiven = false;
    FProgress = progress;
    if (!address.isValid() || address.scheme() != QLatin1String("http") ||
        address.host().isEmpty()) {
        FError = QStringLiteral("not an http address");
        return false;
    }

    // The new file lies beside the target, so the rename never crosses a file
    // system; it is made exclusively, never through a planted link.
    FFile = std::make_unique<QTemporaryFile>(QFileInfo(target).absolutePath() +
                                             QStringLiteral("/.download-XXXXXX"));
    if (!FFile->open()) {
        FError = QStringLiteral("the cache file cannot be made: ") + FFile->errorString();
        FFile.reset();
        return false;
    }

    FManager = std::make_unique<QNetworkAccessManager>();
    FManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (proxy.Host.isEmpty())
        FManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    else
        FManager->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, proxy.Host, static_cast<quint16>(proxy.Port)));
    QObject::connect(FManager.get(), &QNetworkAccessManager::proxyAuthenticationRequired,
                     [this, proxy](const QNetworkProxy&, QAuthenticator* authenticator) {
                         // Answered once; a second challenge fails the download.
                         if (FAuthGiven || proxy.User.isEmpty())
                             return;
                         FAuthGiven = true;
                         authenticator->setUser(proxy.User);
                         authenticator->setPassword(proxy.Password);
                     });

    QNetworkRequest request(address);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    FReply = FManager->get(request);

    QEventLoop loop;
    FLoop = &loop;
    QObject::connect(FReply, &QNetworkReply::metaDataChanged, [this] {
        const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        FTotal = length.toLongLong();
        if (FTotal > MaxBodyBytes || FTotal < 0)
            Fail(QStringLiteral("the Content-Length passes 4 GiB"));
    });
    QObject::connect(FReply, &QNetworkReply::readyRead, [this] { ReadBody(); });
    QObject::connect(FReply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Everything is dispatched meanwhile, user input included.
    if (!FReply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    FLoop = nullptr;

    ReadBody();
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (FError.isEmpty() && FReply->error() != QNetworkReply::NoError)
        FError = FReply->errorString();
    if (FError.isEmpty() && (status < 200 || status > 299))
        FError = QStringLiteral("the server answered %1").arg(status);
    // A compressed body (Qt asks for one and unpacks it) is checked by Qt
    // against its length; a plain one is checked here.
    const QByteArray encoding = FReply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    if (FError.isEmpty() && plain &&
        FReply->header(QNetworkRequest::ContentLengthHeader).isValid() && FReceived != FTotal)
        FError = QStringLiteral("the body is shorter than its Content-Length");
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->deleteLater();

    bool ok = FError.isEmpty();
    if (ok && (!FFile->flush() || ::fdatasync(FFile->handle()) != 0))
        FError = QStringLiteral("the cache file cannot be written");
    ok = FError.isEmpty();
    const QString temporary = FFile->fileName();
    FFile->close();
    // rename() replaces whatever stands at the target, a link included,
    // without following it.
    if (ok && std::rename(QFile::encodeName(temporary).constData(),
                          QFile::encodeName(target).constData()) != 0) {
        FError = QStringLiteral("the cache file cannot be replaced");
        ok = false;
    }
    if (ok)
        FFile->setAutoRemove(false);
    FFile.reset();
    FManager.reset();
    return ok;
}
