// Maps opened by "http:" address: the cache, the download into it and its
// failures, against a server of the test's own on 127.0.0.1.

#include "map/MapDocument.h"
#include "map/controls/MapDownload.h"
#include "map/controls/Urbano.h"
#include "platform/Cp1251.h"

#include "LoopbackServer.h"
#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A map of one layer holding one square from (5000, 6000) to (5100, 6100).
QByteArray MapBytes()
{
    // Written through the document's own writer, so the bytes are a file the reader accepts. The
    // tests use them as a response body and as the expected contents of the cache file.
    TMapDocument doc;
    TMapPage& page = *doc.Pages->Get(doc.Pages->Add());
    TMapObjects& layer = *page.GetLayer(page.AddLayer());
    TMapObject& square = *layer.Get(layer.Add(ObjectPolygon));
    // The first element is spelled std::pair so that the braced list has a type to deduce; the
    // bare pairs after it convert to that type.
    for (auto [x, y] : {std::pair(5000, 6000), {5100, 6000}, {5100, 6100}, {5000, 6100}})
        square.AddPoint(x, y);
    TFileBuffer file;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(doc.WriteMap(file));
    // The QByteArray copies the bytes, which it must, since the buffer dies on return.
    return QByteArray(reinterpret_cast<const char*>(file.Data()), qsizetype(file.Size()));
}

int ObjectCount(const TUrbano& control)
{
    // Looks at the first layer of the current page. A missing page or a page without layers counts
    // as 0, so a new document and one that loaded nothing read alike.
    const TMapPage* page = control.Document->Pages->Current();
    return page && page->LayerCount() > 0 ? page->GetLayer(0)->Count() : 0;
}

// Gives each test its own data folder, message list, control and server. SetUp changes settings of
// the whole process (an environment variable, the time-out, the message sink), and TearDown has to
// put back every one of them or the next test inherits it.
class UrbanoHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Data = Root.path() + "/data";
        // Set before the control exists, so no load can reach the real data folder of the user who
        // runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data));
        Cache = Data + "/Urbano/Data/";
        // A static shared by all downloads: two seconds bound a hung transfer. Tests that need a
        // shorter wait set it again after this.
        TMapDownload::TimeoutMs = 2000;
        // The sink holds a pointer to this fixture, so it has to be taken off in TearDown before
        // the fixture is destroyed.
        SetMapMessageSink([this](const std::string& text) { Messages.push_back(text); });
        Control = std::make_unique<TUrbano>();
        // The view size behind the centring numbers: half of it is 200 by 150.
        Control->resize(400, 300);
    }
    void TearDown() override
    {
        // The control goes while the sink is still in place, so anything it reports on its way out
        // lands in a list that is still alive.
        Control.reset();
        SetMapMessageSink(nullptr);
        TMapDownload::TimeoutMs = TMapDownload::DefaultTimeoutMs;
        // Runs after the control is gone and before Root deletes the folder with the fixture, so
        // every test of this fixture is checked for stray files, whatever its own subject.
        CheckTree();
        qunsetenv("XDG_DATA_HOME");
    }

    // Nothing lies outside the cache folder but what the test put there, and
    // no temporary download file is left behind.
    void CheckTree()
    {
        // Hidden is needed for names that begin with a dot; without it the iterator would pass
        // over a leftover ".download" file and the check below could not fail.
        QDirIterator it(Root.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(Root.path()).relativeFilePath(path);
            // Planted holds paths relative to Root, such as "victim.kiv", and a test has to add
            // its own files there before TearDown.
            if (Planted.contains(relative))
                continue;
            EXPECT_TRUE(relative == "data" || relative == "data/Urbano" ||
                        relative == "data/Urbano/Data" ||
                        (relative.startsWith("data/Urbano/Data/") &&
                         !QFileInfo(path).fileName().startsWith(".download")))
                << relative.toStdString();
        }
    }

    // Messages arrive as Windows-1251 bytes, so the UTF-8 literal is converted before the search.
    // A part of a message is enough, which leaves room for a file name after the fixed words.
    bool Said(const char8_t* text) const
    {
        for (const std::string& m : Messages)
            if (m.find(Cp1251(text)) != std::string::npos)
                return true;
        return false;
    }

    // Declared first and so destroyed last: the folder outlives the control and the server.
    QTemporaryDir Root;
    QString Data, Cache;
    QStringList Planted;
    std::vector<std::string> Messages;
    std::unique_ptr<TUrbano> Control;
    TLoopbackServer Server;
};

TEST_F(UrbanoHttp, CachedAddressLoadsWithoutRequest)
{
    ASSERT_TRUE(QDir().mkpath(Cache));
    QFile cached(Cache + "map.kiv");
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write(MapBytes());
    cached.close();
    // Upper case in the scheme and in "Map.kiv" tests two rules at once: the scheme is recognised
    // in any case, and the cache name is lower-cased, so the address finds the file stored as
    // "map.kiv".
    const QString address = Server.Url("/Maps/Map.kiv").replace("http:", "HTTP:");
    Control->set_FileName(address);
    EXPECT_EQ(Server.RequestCount(), 0);
    // After a load by address the control names the local copy, not the address.
    EXPECT_EQ(Control->FileName(), Cache + "map.kiv");
    EXPECT_EQ(ObjectCount(*Control), 1);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(UrbanoHttp, DownloadLoadsCentresAndCaches)
{
    const QByteArray map = MapBytes();
    // The body is the same byte array that the cache file is compared with further down, so any
    // change on the way shows.
    Server.Answers = {WholeAnswer(200, "OK", map)};
    Control->set_FileName(Server.Url("/a/b\\City.KIV?v=1"));
    ASSERT_EQ(Server.RequestCount(), 1);
    // "\" became "/"; no header of our own asks for credentials or a cache.
    const QByteArray& request = Server.Requests[0];
    EXPECT_TRUE(request.startsWith("GET /a/b/City.KIV?v=1 HTTP/1.1\r\n")) << request.constData();
    EXPECT_FALSE(request.toLower().contains("authorization"));
    // The file name keeps the query, lower-cased.
    EXPECT_EQ(Control->FileName(), Cache + "city.kiv?v=1");
    QFile file(Cache + "city.kiv?v=1");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), map);
    EXPECT_EQ(ObjectCount(*Control), 1);
    EXPECT_EQ(Control->LoadProgress(), 100);
    EXPECT_TRUE(Messages.empty());
    // The content's centre (5050, 6050) in the middle of the 400 x 300 view.
    const TMapPage& page = *Control->Document->Pages->Current();
    // One map unit is one pixel here, so the origin comes to (4850, 5900).
    EXPECT_EQ(page.OffsetX, 5050 - 200);
    EXPECT_EQ(page.OffsetY, 6050 - 150);

    // With caching on, the next assignment takes the cached copy; with it off
    // the map is fetched again.
    Control->set_FileName(Server.Url("/a/b/City.KIV?v=1"));
    EXPECT_EQ(Server.RequestCount(), 1);
    Control->HTTPCaching = false;
    Control->set_FileName(Server.Url("/a/b/City.KIV?v=1"));
    EXPECT_EQ(Server.RequestCount(), 2);
}

// LoadProgress as a timer sees it during the wait, each value once.
std::vector<int> WatchProgress(TUrbano& control, const QString& address)
{
    // An idle control stands at 100, so the list begins with the value from before the download.
    std::vector<int> seen{control.LoadProgress()};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (seen.back() != control.LoadProgress())
            seen.push_back(control.LoadProgress());
    });
    // Ticks can arrive because set_FileName runs the event loop while it waits. Two milliseconds
    // is far below the 40 and 50 ms between the pieces, so no step of the bar is missed.
    timer.start(2);
    control.set_FileName(address);
    // The timer gets no turn after set_FileName returns, so the final value is taken by hand.
    if (seen.back() != control.LoadProgress())
        seen.push_back(control.LoadProgress());
    return seen;
}

TEST_F(UrbanoHttp, ProgressInSteps)
{
    // The head announces 1000 bytes and ten pieces of 100 follow, 50 ms apart, so each piece is
    // worth 10 percent.
    TAnswer answer{{{AnswerHead(200, "OK", 1000), 0}}, true};
    for (int i = 0; i < 10; ++i)
        answer.Steps.push_back({QByteArray(100, char('a' + i)), 50});
    Server.Answers = {answer};
    std::vector<int> seen = WatchProgress(*Control, Server.Url("/p.kiv"));
    // The last piece gives 99, which the end of the download follows in the
    // same turn of the loop (the handler's arithmetic is checked below).
    seen.erase(std::remove(seen.begin(), seen.end(), 99), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{100, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    // Not a map: the reader says so.
    EXPECT_TRUE(Said(u8"Неизвестный формат файла"));
    // The transfer itself succeeded, so the complaint must come from the reader and not from the
    // download.
    EXPECT_FALSE(Said(u8"Error loading map!"));
}

TEST(UrbanoProgress, HandlerArithmetic)
{
    TUrbano control;
    // The rows run in order on one control, and the last depends on the one before it: with a
    // total of 0 the bar keeps the 75 just set. The others are received * 100 / total, held at 99:
    // 999 of 1000 gives 99, 1000 of 1000 would give 100 and 1500 of 1000 would give 150. The value
    // 100 is thus left for the end of the download.
    const struct {
        int64_t Received, Total;
        int Progress;
    } cases[] = {
        {100, 1000, 10},
        {999, 1000, 99},
        {1000, 1000, 99},
        {1500, 1000, 99},
        // 64-bit products: 3 GiB of 4 GiB.
        {int64_t(3) << 30, int64_t(1) << 32, 75},
        // No total leaves the bar as it was.
        {500, 0, 75},
    };
    for (const auto& c : cases) {
        control.HTTPPacketRecvd(c.Received, c.Total);
        EXPECT_EQ(control.LoadProgress(), c.Progress) << c.Received << "/" << c.Total;
    }
}

TEST_F(UrbanoHttp, NoContentLengthKeepsTheBarEmpty)
{
    const QByteArray map = MapBytes();
    // A length of -1 leaves the header out, so the end of the body is known by the closed
    // connection.
    TAnswer answer{{{AnswerHead(200, "OK", -1, "Connection: close\r\n"), 0}}, true};
    // Adding 1 to the quarter keeps the step above zero and the count at four or fewer: 100 bytes
    // would go as 26, 26, 26 and 22.
    for (qsizetype at = 0; at < map.size(); at += map.size() / 4 + 1)
        answer.Steps.push_back({map.mid(at, map.size() / 4 + 1), 40});
    Server.Answers = {answer};
    const std::vector<int> seen = WatchProgress(*Control, Server.Url("/n.kiv"));
    // From idle to 0 at the start, then straight to 100 at the end: pieces without a known total
    // do not move the bar.
    EXPECT_EQ(seen, (std::vector<int>{100, 0, 100}));
    EXPECT_EQ(ObjectCount(*Control), 1);
}

// Failures: "Error loading map!", the document as it was, no cache file.
struct TFailCase {
    const char* Name;
    std::vector<TAnswer> Answers;
    // Rows that give no value get the same two seconds as SetUp; the silence row shortens it to
    // 300 ms.
    int TimeoutMs = 2000;
};

TEST_F(UrbanoHttp, FailuresLeaveTheDocument)
{
    const QByteArray map = MapBytes();
    // The 500 row carries a valid map, so a loader that ignored the status would be caught by the
    // object count. The redirect row is settled by the request count: following it would make a
    // second request. The oversized row announces 4294967297 bytes, sends a whole map at once and
    // then stalls for 1500 ms, so it has to be refused on its header.
    const std::vector<TFailCase> cases = {
        {"404", {WholeAnswer(404, "Not Found", "no such map")}},
        {"500", {WholeAnswer(500, "Server Error", map)}},
        {"redirect", {WholeAnswer(302, "Found", "", "Location: /other.kiv\r\n")}},
        {"close mid-body",
         {TAnswer{{{AnswerHead(200, "OK", map.size()) + map.left(40), 0}}, true}}},
        {"body shorter than its length",
         {TAnswer{{{AnswerHead(200, "OK", map.size() + 100) + map, 0}}, true}}},
        {"silence past the time-out",
         {TAnswer{{{AnswerHead(200, "OK", 1000), 0}, {"x", 2000}}, true}},
         300},
        {"length above 4 GiB",
         {TAnswer{{{AnswerHead(200, "OK", (qint64(1) << 32) + 1) + map, 0}, {"x", 1500}}, true}}},
        {"407 without credentials", {WholeAnswer(407, "Proxy Authentication Required", "")}},
    };
    for (const TFailCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Gives each row a fresh empty document. It comes before the pointer is taken, because an
        // empty name replaces the document.
        Control->set_FileName("");
        TMapDocument* before = Control->Document.get();
        Messages.clear();
        Server.Requests.clear();
        Server.Answers = c.Answers;
        TMapDownload::TimeoutMs = c.TimeoutMs;
        QElapsedTimer clock;
        clock.start();
        Control->set_FileName(Server.Url("/fail.kiv"));
        // Below the 1500 and 2000 ms stalls and the two-second time-out, so a row must end for its
        // own reason and not because something else ran out.
        EXPECT_LT(clock.elapsed(), 1400);
        EXPECT_EQ(Server.RequestCount(), 1);
        // The whole list is compared: one message, neither repeated nor joined by one from the
        // reader.
        EXPECT_EQ(Messages, std::vector<std::string>{"Error loading map!"});
        EXPECT_EQ(Control->Document.get(), before);
        EXPECT_EQ(ObjectCount(*Control), 0);
        EXPECT_FALSE(QFileInfo::exists(Cache + "fail.kiv"));
        EXPECT_EQ(Control->LoadProgress(), 100);
        // Called here as well as in TearDown, so that a leftover temporary file is reported under
        // the name of its row.
        CheckTree();
    }
}

TEST_F(UrbanoHttp, SlowBodyWithinTheTimeOut)
{
    const QByteArray map = MapBytes();
    // Shorter than the whole transfer but longer than any gap in it. Five pieces 250 ms apart take
    // about 1250 ms, so the load succeeds only if the 400 ms are counted anew when data arrives.
    TMapDownload::TimeoutMs = 400;
    TAnswer answer{{{AnswerHead(200, "OK", map.size()), 0}}, true};
    const qsizetype piece = map.size() / 5 + 1;
    for (qsizetype at = 0; at < map.size(); at += piece)
        answer.Steps.push_back({map.mid(at, piece), 250});
    Server.Answers = {answer};
    Control->set_FileName(Server.Url("/slow.kiv"));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ObjectCount(*Control), 1);
}

TEST_F(UrbanoHttp, LongerBodyThanItsLengthKeepsTheLength)
{
    const QByteArray map = MapBytes();
    // The eight bytes of "trailing" lie past the announced length and must not reach the cache
    // file. A body that is too short, by contrast, fails the download.
    Server.Answers = {TAnswer{{{AnswerHead(200, "OK", map.size()) + map + "trailing", 0}}, true}};
    Control->set_FileName(Server.Url("/long.kiv"));
    EXPECT_EQ(QFileInfo(Cache + "long.kiv").size(), map.size());
    EXPECT_EQ(ObjectCount(*Control), 1);
}

TEST_F(UrbanoHttp, CompressedBodyIsUnpacked)
{
    const QByteArray map = MapBytes();
    // A zlib stream: qCompress's output without its 4-byte length.
    Server.Answers = {
        WholeAnswer(200, "OK", qCompress(map).mid(4), "Content-Encoding: deflate\r\n")};
    Control->set_FileName(Server.Url("/packed.kiv"));
    EXPECT_TRUE(Messages.empty());
    // The cache holds the unpacked bytes, so a later load from it needs no knowledge of the
    // response's encoding.
    EXPECT_EQ(QFileInfo(Cache + "packed.kiv").size(), map.size());
    EXPECT_EQ(ObjectCount(*Control), 1);
}

TEST_F(UrbanoHttp, HtmlBodyIsNoMap)
{
    // Status 200 makes this a successful download in spite of the HTML type; the refusal is left
    // to the reader, which judges the content.
    Server.Answers = {WholeAnswer(200, "OK", "<html><body>Not here</body></html>",
                                  "Content-Type: text/html\r\n")};
    Control->set_FileName(Server.Url("/page.kiv"));
    EXPECT_TRUE(Said(u8"Неизвестный формат файла"));
    EXPECT_FALSE(Said(u8"Error loading map!"));
    EXPECT_EQ(ObjectCount(*Control), 0);
}

TEST_F(UrbanoHttp, ProxyCredentialsOnlyWhenAsked)
{
    const QByteArray map = MapBytes();
    // The test server plays the proxy. The target names port 1 of the same host, so a map can
    // arrive only if the request really went through the proxy.
    Control->Proxy = "127.0.0.1";
    Control->ProxyPort = Server.Port();
    Control->ProxyUser = "user";
    Control->ProxyPassword = "secret";
    const QString target = "http://127.0.0.1:1/maps/proxied.kiv";

    // A proxy that never asks hears no credentials.
    Server.Answers = {WholeAnswer(200, "OK", map)};
    Control->set_FileName(target);
    ASSERT_EQ(Server.RequestCount(), 1);
    // A proxy is sent the full address in the request line, where a server is sent just the path.
    EXPECT_TRUE(Server.Requests[0].startsWith("GET http://127.0.0.1:1/maps/proxied.kiv"))
        << Server.Requests[0].constData();
    EXPECT_FALSE(Server.Requests[0].toLower().contains("proxy-authorization"));
    EXPECT_EQ(ObjectCount(*Control), 1);

    // A challenge is answered once with the user and password.
    Control->set_FileName("");
    Server.Requests.clear();
    const TAnswer challenge{{{AnswerHead(407, "Proxy Authentication Required", 0,
                                         "Proxy-Authenticate: Basic realm=\"maps\"\r\n"),
                              0}},
                            false};
    Server.Answers = {challenge, WholeAnswer(200, "OK", map)};
    // The first half stored proxied.kiv in the cache; with caching left on, the same address would
    // load from there and no challenge would be met.
    Control->HTTPCaching = false;
    Control->set_FileName(target);
    ASSERT_EQ(Server.RequestCount(), 2);
    // Even with a user and password set, the first request goes out without them; they are added
    // after the 407.
    EXPECT_FALSE(Server.Requests[0].toLower().contains("proxy-authorization"));
    EXPECT_TRUE(Server.Requests[1].contains("Proxy-Authorization: Basic " +
                                            QByteArray("user:secret").toBase64()))
        << Server.Requests[1].constData();
    EXPECT_EQ(ObjectCount(*Control), 1);
    EXPECT_TRUE(Messages.empty());

    // A proxy that asks again is refused, not asked forever.
    Control->set_FileName("");
    Server.Requests.clear();
    Server.Answers = {challenge};
    Control->set_FileName(target);
    // At most the first request and one retry with credentials.
    EXPECT_LE(Server.RequestCount(), 2);
    EXPECT_EQ(Messages, std::vector<std::string>{"Error loading map!"});
}

TEST_F(UrbanoHttp, SecondAddressDuringTheWaitFetchesNothing)
{
    const QByteArray map = MapBytes();
    // Ten bytes come at once and the rest 300 ms later, so the timer at 100 ms falls inside the
    // wait.
    Server.Answers = {
        TAnswer{{{AnswerHead(200, "OK", map.size()) + map.left(10), 0}, {map.mid(10), 300}}, true}};
    const QString second = Server.Url("/second.kiv");
    QTimer::singleShot(100, Control.get(), [&] {
        // A value other than 100 proves that the first download is still under way when the second
        // address is set.
        EXPECT_NE(Control->LoadProgress(), 100);
        Control->set_FileName(second);
        EXPECT_EQ(Control->FileName(), second);
    });
    // Returns after the first download has ended, with the nested assignment made inside this
    // call.
    Control->set_FileName(Server.Url("/first.kiv"));
    EXPECT_EQ(Server.RequestCount(), 1);
    // The reader was handed the address and could not open it; then the first
    // download loaded.
    EXPECT_TRUE(Said(u8"Ошибка открытия файла"));
    EXPECT_EQ(Control->FileName(), Cache + "first.kiv");
    EXPECT_EQ(ObjectCount(*Control), 1);
}

TEST_F(UrbanoHttp, ControlDeletedDuringTheWait)
{
    // The remaining 990 bytes are due after three seconds, long after the control is destroyed at
    // 100 ms.
    Server.Answers = {TAnswer{
        {{AnswerHead(200, "OK", 1000) + QByteArray(10, 'x'), 0}, {QByteArray(990, 'y'), 3000}},
        true}};
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(100, [&] { Control.reset(); });
    // The control is gone when this returns; nothing of it is touched.
    TUrbano* control = Control.get();
    // The pointer dangles once this returns, so the checks below use the emptied owner, the clock
    // and the disk.
    control->set_FileName(Server.Url("/gone.kiv"));
    EXPECT_FALSE(Control);
    // Less than the two-second time-out and the three-second stall: destroying the control must
    // itself end the wait.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(QFileInfo::exists(Cache + "gone.kiv"));
}

TEST_F(UrbanoHttp, BadNamesMakeNoRequest)
{
    const QString base = Server.Url("/");
    struct TBad {
        const char* Name;
        QString Address;
        QString Proxy;
        // An int, so the table can hold values outside the port range, such as 65536, which would
        // wrap to 0 in 16 bits.
        int ProxyPort = 0;
    };
    // The name is what follows the last slash once backslashes are turned, so "maps\.." ends in
    // ".." like the plain row. As a file name that would lead out of the cache folder. The three
    // port rows have a good name and fail on the port alone.
    const std::vector<TBad> cases = {
        {"empty segment", base, "", 0},
        {"dot", base + ".", "", 0},
        {"dot dot", base + "..", "", 0},
        {"dot dot after backslash", base + "maps\\..", "", 0},
        {"control character", base + QString("a") + QChar(1) + "b.kiv", "", 0},
        {"delete character", base + QString("a") + QChar(0x7F) + ".kiv", "", 0},
        {"proxy port 0", base + "a.kiv", "127.0.0.1", 0},
        {"proxy port 65536", base + "a.kiv", "127.0.0.1", 65536},
        {"proxy port -1", base + "a.kiv", "127.0.0.1", -1},
    };
    // A valid map stands ready, so a request that slipped through would show in the count and in
    // the missing message.
    Server.Answers = {WholeAnswer(200, "OK", MapBytes())};
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        Control->Proxy = c.Proxy;
        Control->ProxyPort = c.ProxyPort;
        Control->set_FileName(c.Address);
        EXPECT_EQ(Messages, std::vector<std::string>{"Error loading map!"});
        EXPECT_EQ(Server.RequestCount(), 0);
    }

    // A cache folder that cannot be made: the data folder is a file.
    Control->Proxy.clear();
    Messages.clear();
    // An ordinary file where a folder is needed: nothing can be created beneath it.
    QFile blocker(Root.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Planted << "blocker";
    // The control was built while the variable still named the usual folder, so this passes only
    // if the cache path is worked out at the time of the assignment.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Root.path() + "/blocker"));
    Control->set_FileName(base + "a.kiv");
    EXPECT_EQ(Messages, std::vector<std::string>{"Error loading map!"});
    EXPECT_EQ(Server.RequestCount(), 0);
}

TEST_F(UrbanoHttp, PlantedLinkIsReplacedNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(Cache));
    QFile victim(Root.path() + "/victim.kiv");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    Planted << "victim.kiv";
    ASSERT_TRUE(QFile::link(Root.path() + "/victim.kiv", Cache + "map.kiv"));
    Server.Answers = {WholeAnswer(200, "OK", MapBytes())};
    Control->set_FileName(Server.Url("/map.kiv"));
    // Caching is on and the link leads to an existing file, yet a request is made: a link does not
    // count as a cached copy.
    EXPECT_EQ(Server.RequestCount(), 1);
    EXPECT_FALSE(QFileInfo(Cache + "map.kiv").isSymLink());
    EXPECT_EQ(ObjectCount(*Control), 1);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "precious");

    // A failed download removes the link and leaves what it named.
    ASSERT_TRUE(QFile::remove(Cache + "map.kiv"));
    ASSERT_TRUE(QFile::link(Root.path() + "/victim.kiv", Cache + "map.kiv"));
    Server.Answers = {WholeAnswer(404, "Not Found", "")};
    Control->HTTPCaching = false;
    Control->set_FileName(Server.Url("/map.kiv"));
    // exists() follows a link to its target, so isSymLink() is asked too; together they would also
    // notice a link whose target had gone.
    EXPECT_FALSE(QFileInfo(Cache + "map.kiv").exists() || QFileInfo(Cache + "map.kiv").isSymLink());
    // QFile refuses to open a file that is already open, and this one is still open from the first
    // check.
    victim.close();
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "precious");
}

}  // namespace
