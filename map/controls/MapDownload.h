#pragma once
// One HTTP download of a map into the cache: a GET of the address, the body
// streamed into a new file beside the cache file and renamed over it only when
// the whole body arrived, so a failed download never leaves half a map in the
// cache. The wait is a nested event loop that goes on dispatching every event,
// user input included, so the caller must expect to be re-entered meanwhile.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// The proxy of a download: none when Host is empty (never the system's or the
// environment's proxy). The credentials are sent only when the proxy asks.
struct TMapProxy {
    QString Host;
    int Port = 0;
    QString User;
    QString Password;
};

class TMapDownload {
public:
    // No transfer for this long ends the download, milliseconds.
    static constexpr int DefaultTimeoutMs = 5000;
    // The time-out downloads use; tests shorten it.
    static int TimeoutMs;
    // Neither a Content-Length nor a body may pass this (4 GiB): no map file is
    // that large.
    static constexpr int64_t MaxBodyBytes = int64_t(1) << 32;

    // Called as the body arrives: bytes received, the Content-Length (0 when
    // the answer has none).
    using TProgress = std::function<void(int64_t received, int64_t total)>;

    TMapDownload();
    ~TMapDownload();
    TMapDownload(const TMapDownload&) = delete;
    TMapDownload& operator=(const TMapDownload&) = delete;

    // GETs the address (no headers of our own, redirects not followed) and
    // waits for it. True when a 2xx answer came whole and the target now holds
    // its body; otherwise the target is as it was and Error() says why. The
    // target must lie in a folder the caller made.
    bool Get(const QUrl& address, const QString& target, const TMapProxy& proxy,
             const TProgress& progress);
    // Ends a running download as failed; nothing when none runs. Safe inside
    // the progress callback and from any handler the wait dispatches.
    void Abort();
    bool Running() const { return FReply != nullptr; }
    const QString& Error() const { return FError; }

private:
    void ReadBody();
    void Fail(const QString& why);

    std::unique_ptr<QNetworkAccessManager> FManager;
    QNetworkReply* FReply = nullptr;
    QEventLoop* FLoop = nullptr;
    std::unique_ptr<QTemporaryFile> FFile;
    TProgress FProgress;
    int64_t FReceived = 0;
    int64_t FTotal = 0;
    bool FAuthGiven = false;
    QString FError;
};
