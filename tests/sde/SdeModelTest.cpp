#include "outside/sde/SdeModel.h"
#include "outside/sde/SchematicLoader.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

QByteArray Utf8(const char8_t* text) { return QByteArray(reinterpret_cast<const char*>(text)); }

QString W(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

// The message of the refusal, or "" when the text loads.
std::string Refusal(const QByteArray& text)
{
    try {
        ParseSchematic(text);
    } catch (const ESDEError& e) {
        return e.Message();
    }
    return {};
}

template <class F>
std::string ErrorOf(F&& call)
{
    try {
        call();
    } catch (const ESDEError& e) {
        return e.Message();
    }
    return {};
}

// Three pages: the first with a bus whose nodes name a sibling, an element
// nested in a container and one nested two levels deep; a page of a numeric
// colour without elements; a page of the default colour.
const char8_t* const kSchematic = u8R"({
  "version": 1,
  "pages": [
    { "color": "$FF8040",
      "elements": [
        { "id": "bus", "type": "шина", "orient": 5, "x": 1.5, "y": -2,
          "vertices": [[10, 20], [30.25, 21]],
          "params": [["цвет", "красный"], ["толщина_линии", 2], ["цвет", "второй"],
                     ["масштаб", -1.5], ["большое", 9007199254740993]],
          "nodes": [["t1", "t2"], ["deep"], []] },
        { "id": "t1", "type": "точка", "x": 3, "y": 4 },
        { "type": "контейнер",
          "elements": [
            { "id": "t2", "type": "точка", "vertices": [[15, 20]],
              "elements": [ { "id": "deep", "type": "метка", "elements": [] } ] } ] }
      ] },
    { "color": 255 },
    { }
  ]
})";

class SdeModelFixture : public testing::Test {
protected:
    void SetUp() override { Doc = ParseSchematic(Utf8(kSchematic)); }
    const SDEObjects2& Top() const { return Doc->Pages().Item(0).SDEObjects(); }
    const SDEObject2& Bus() const { return Top().Item(0); }
    std::unique_ptr<ISDEDocument> Doc;
};

}  // namespace

TEST_F(SdeModelFixture, PagesAndTheirColours)
{
    const SDEPages& pages = Doc->Pages();
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Item(0).Color(), 0xFF8040u);
    EXPECT_EQ(pages.Item(1).Color(), 255u);
    EXPECT_EQ(pages.Item(2).Color(), 0xFFFFFFu);
    EXPECT_EQ(pages.Item(1).SDEObjects().Count(), 0);
    EXPECT_THROW(pages.Item(3), ESDEError);
    EXPECT_THROW(pages.Item(-1), ESDEError);
    ASSERT_EQ(Top().Count(), 3);
    EXPECT_THROW(Top().Item(3), ESDEError);
    EXPECT_THROW(Top().Item(-1), ESDEError);
}

TEST_F(SdeModelFixture, ParamsStartWithTheName)
{
    const Params& p = Bus().Params();
    ASSERT_EQ(p.Count(), 6);
    EXPECT_EQ(p.Item(0).Name, W(u8"имя"));
    EXPECT_EQ(p.Item(0).Value, "bus");
    EXPECT_EQ(p.Item(1).Name, W(u8"цвет"));
    EXPECT_EQ(p.Item(1).Value, W(u8"красный"));
    // Numbers are kept as their text, an integer exactly.
    EXPECT_EQ(p.Item(2).Value, "2");
    EXPECT_EQ(p.Item(4).Value, "-1.5");
    EXPECT_EQ(p.Item(5).Value, "9007199254740993");
    // By name: the first of that name; "имя" is the model's own.
    EXPECT_EQ(p.Item(W(u8"цвет")).Value, W(u8"красный"));
    EXPECT_EQ(p.Item(W(u8"имя")).Value, "bus");
    EXPECT_EQ(Top().Item(2).Params().Count(), 1);
    EXPECT_EQ(Top().Item(2).Params().Item(0).Value, "");

    EXPECT_THROW(p.Item(6), ESDEError);
    EXPECT_THROW(p.Item(-1), ESDEError);
    const std::string missing = ErrorOf([&] { p.Item(W(u8"цвет_заполнения")); });
    EXPECT_NE(missing.find(Cp1251(u8"Нет параметра \"цвет_заполнения\" у элемента с id \"bus\"")),
              std::string::npos)
        << missing;
    // Exact names: case and underscores count.
    EXPECT_THROW(p.Item(W(u8"Цвет")), ESDEError);
    EXPECT_THROW(p.Item(W(u8"толщина линии")), ESDEError);
}

TEST_F(SdeModelFixture, CoordinatesRepeatPastTheLastVertex)
{
    const SDEObject2& bus = Bus();
    EXPECT_EQ(bus.TypeName(), W(u8"шина"));
    EXPECT_EQ(bus.Orient90(), 5);  // not reduced
    ASSERT_EQ(bus.NoOfNodes(), 2);
    EXPECT_EQ(bus.X(0), 1.5);
    EXPECT_EQ(bus.Y(0), -2);
    EXPECT_EQ(bus.X(1), 10);
    EXPECT_EQ(bus.Y(1), 20);
    EXPECT_EQ(bus.X(2), 30.25);
    for (int k : {3, 4, 1000, 2147483647}) {
        EXPECT_EQ(bus.X(k), 30.25) << k;
        EXPECT_EQ(bus.Y(k), 21) << k;
    }
    // Without vertices every index past 0 gives the insertion point.
    const SDEObject2& t1 = Top().Item(1);
    EXPECT_EQ(t1.NoOfNodes(), 0);
    EXPECT_EQ(t1.X(1), 3);
    EXPECT_EQ(t1.Y(7), 4);
    // Absent coordinates are 0.
    EXPECT_EQ(Top().Item(2).X(0), 0);

    EXPECT_THROW(bus.X(-1), ESDEError);
    EXPECT_THROW(t1.Y(-2147483647 - 1), ESDEError);
}

TEST_F(SdeModelFixture, NodesAreOneBasedAndResolved)
{
    const Nodes2& nodes = Bus().Nodes();
    ASSERT_EQ(nodes.Count(), 3);
    const SDEObject2& container = Top().Item(2);
    const SDEObject2& t2 = container.Elements()->Item(0);
    const SDEObject2& deep = t2.Elements()->Item(0);
    ASSERT_EQ(nodes.Item(1).Count(), 2);
    EXPECT_EQ(&nodes.Item(1).Item(1), &Top().Item(1));
    EXPECT_EQ(&nodes.Item(1).Item(2), &t2);
    ASSERT_EQ(nodes.Item(2).Count(), 1);
    EXPECT_EQ(&nodes.Item(2).Item(1), &deep);
    EXPECT_EQ(nodes.Item(3).Count(), 0);

    EXPECT_THROW(nodes.Item(0), ESDEError);
    EXPECT_THROW(nodes.Item(4), ESDEError);
    EXPECT_THROW(nodes.Item(1).Item(0), ESDEError);
    EXPECT_THROW(nodes.Item(1).Item(3), ESDEError);
    EXPECT_THROW(nodes.Item(3).Item(1), ESDEError);
    EXPECT_EQ(Top().Item(1).Nodes().Count(), 0);
}

TEST_F(SdeModelFixture, NestedElementsNoneOrEmpty)
{
    EXPECT_EQ(Bus().Elements(), nullptr);
    const SDEObjects2* inner = Top().Item(2).Elements();
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Count(), 1);
    const SDEObject2& t2 = inner->Item(0);
    EXPECT_EQ(t2.Id(), "t2");
    ASSERT_NE(t2.Elements(), nullptr);
    const SDEObject2& deep = t2.Elements()->Item(0);
    ASSERT_NE(deep.Elements(), nullptr);
    EXPECT_EQ(deep.Elements()->Count(), 0);
    EXPECT_THROW(deep.Elements()->Item(0), ESDEError);
}

TEST(SchematicLoader, ColourForms)
{
    const struct {
        const char* json;
        uint32_t color;
    } cases[] = {
        {R"("0x0000FF")", 0xFFu},     {R"("$ff")", 0xFFu},
        {R"("16711680")", 0xFF0000u}, {R"(" 12")", 12u},
        {"4294967295", 0xFFFFFFFFu},  // the top byte as the control may set it
        {"-1", 0xFFFFFFFFu},          {R"("$FFFFFFFF")", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        const auto doc = ParseSchematic(QByteArray(R"({"pages":[{"color":)") + c.json + "}]}");
        EXPECT_EQ(doc->Pages().Item(0).Color(), c.color) << c.json;
    }
}

TEST(SchematicLoader, DamagedFilesNameThePlace)
{
    const struct {
        const char8_t* json;
        const char8_t* message;  // part of the message
    } cases[] = {
        {u8"", u8"файл пуст"},
        {u8" \r\n\t", u8"файл пуст"},
        {u8"{\n  \"pages\": [\n    {\"elements\": [1 2]}\n  ]\n}",
         u8"строка 3, столбец 22: ошибка синтаксиса JSON: нет запятой"},
        // columns count characters, not bytes
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"линия\" \"x\":1}]}]}",
         u8"строка 1, столбец 41: ошибка синтаксиса JSON"},
        {u8"{\"pages\":[{}]} x", u8"строка 1, столбец 16: ошибка синтаксиса JSON: лишний текст"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"y\":1e400}]}]}", u8"недопустимое число"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"y\":NaN}]}]}", u8"ошибка синтаксиса JSON"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"\xD0\"}]}]}", u8"UTF-8"},
        {u8"[1]", u8"файл должен быть объектом JSON"},
        {u8"{\"version\":2,\"pages\":[{}]}", u8"версия формата 2 не поддерживается"},
        {u8"{\"version\":\"1\",\"pages\":[{}]}", u8"поле \"version\": ожидается число"},
        {u8"{\"pages\":[{}],\"pagez\":1}", u8"неизвестное поле \"pagez\""},
        {u8"{}", u8"нет поля \"pages\""},
        {u8"{\"pages\":{}}", u8"поле \"pages\": ожидается массив"},
        {u8"{\"pages\":[]}", u8"нет ни одной страницы"},
        {u8"{\"pages\":[{},1]}", u8"страница 2: страница должна быть объектом"},
        {u8"{\"pages\":[{\"color\":\"red\"}]}", u8"страница 1: поле \"color\""},
        {u8"{\"pages\":[{\"color\":1.5}]}", u8"страница 1: поле \"color\""},
        {u8"{\"pages\":[{\"color\":4294967296}]}", u8"страница 1: поле \"color\""},
        {u8"{\"pages\":[{\"colour\":1}]}", u8"страница 1: неизвестное поле \"colour\""},
        {u8"{\"pages\":[{\"elements\":null}]}",
         u8"страница 1: поле \"elements\": ожидается массив"},
        {u8"{\"pages\":[{\"elements\":[\"линия\"]}]}",
         u8"страница 1, элемент 1: элемент должен быть объектом"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\"},{\"id\":\"a\"}]}]}",
         u8"страница 1, элемент 2 (id \"a\"): нет поля \"type\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"\"}]}]}",
         u8"страница 1, элемент 1: поле \"type\" пусто"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":7}]}]}",
         u8"страница 1, элемент 1: поле \"type\": ожидается текст"},
        {u8"{\"pages\":[{\"elements\":[{\"id\":1,\"type\":\"a\"}]}]}",
         u8"страница 1, элемент 1: поле \"id\": ожидается текст"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\\u0000b\"}]}]}", u8"символ с кодом 0"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"vertex\":[]}]}]}",
         u8"неизвестное поле \"vertex\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"orient\":1.5}]}]}", u8"поле \"orient\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"orient\":2147483648}]}]}",
         u8"поле \"orient\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"orient\":\"1\"}]}]}", u8"поле \"orient\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"x\":\"10\"}]}]}",
         u8"элемент 1: координата x: ожидается число"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"x\":1e9}]}]}",
         u8"элемент 1: координата x вне пределов"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"y\":-100000000.5}]}]}",
         u8"элемент 1: координата y вне пределов"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"vertices\":[[1,2],[3]]}]}]}",
         u8"элемент 1, вершина 2: ожидается пара чисел"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"vertices\":[[1,2],[3,1e300]]}]}]}",
         u8"вершина 2: координата y вне пределов"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"vertices\":[[1,null]]}]}]}",
         u8"вершина 1: координата y: ожидается число"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"vertices\":{}}]}]}",
         u8"поле \"vertices\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"params\":[[\"a\",\"b\"],[\"c\"]]}]}]}",
         u8"элемент 1, параметр 2: ожидается пара"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"params\":[[\"a\",true]]}]}]}",
         u8"параметр 1: значение параметра: ожидается текст или число"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"params\":[[1,\"b\"]]}]}]}",
         u8"параметр 1: имя параметра: ожидается текст"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"params\":[[\"имя\",\"b\"]]}]}]}",
         u8"параметр 1: параметр \"имя\" задаётся полем \"id\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"params\":{\"a\":\"b\"}}]}]}",
         u8"поле \"params\""},
        {u8"{\"pages\":[{\"elements\":[{\"id\":\"a\",\"type\":\"a\"},{\"id\":\"a\",\"type\":\"b\"}]"
         u8"}]}",
         u8"страница 1, элемент 2 (id \"a\"): id \"a\" уже есть у элемента: страница 1, элемент 1 "
         u8"(id \"a\")"},
        {u8"{\"pages\":[{\"elements\":[{\"id\":\"a\",\"type\":\"a\"}]},{\"elements\":[{\"type\":"
         u8"\"c\",\"elements\":[{\"id\":\"a\",\"type\":\"b\"}]}]}]}",
         u8"страница 2, элемент 1.1 (id \"a\"): id \"a\" уже есть"},
        {u8"{\"pages\":[{\"elements\":[{\"id\":\"q\",\"type\":\"a\",\"nodes\":[[\"q\"],[\"zz\"]]}]}"
         u8"]}",
         u8"страница 1, элемент 1 (id \"q\"), узел 2: нет элемента с id \"zz\""},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"nodes\":[[\"b\"]]}]},{\"elements\":[{"
         u8"\"id\":\"b\",\"type\":\"a\"}]}]}",
         u8"страница 1, элемент 1, узел 1: элемент с id \"b\" стоит на другой странице: страница "
         u8"2, элемент 1"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"nodes\":[\"b\"]}]}]}",
         u8"узел 1: узел: ожидается массив"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"nodes\":[[\"\"]]}]}]}",
         u8"узел 1: пустой id в узле"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\",\"nodes\":[[3]]}]}]}",
         u8"узел 1: id в узле: ожидается текст"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\"},{\"type\":\"c\",\"elements\":[{\"type\":"
         u8"\"b\"},"
         u8"{\"id\":\"q1\",\"type\":\"b\",\"x\":true}]}]}]}",
         u8"страница 1, элемент 2.2 (id \"q1\"): координата x"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"c\",\"elements\":{}}]}]}",
         u8"страница 1, элемент 1: поле \"elements\""},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(Utf8(c.json));
        const std::string source = ToCp1251(W(c.json));
        EXPECT_EQ(message.rfind(Cp1251(u8"Схема не прочитана: "), 0), 0u) << source << "\n"
                                                                          << message;
        EXPECT_NE(message.find(Cp1251(c.message)), std::string::npos) << source << "\n" << message;
    }
}

TEST(SchematicLoader, BoundsHoldAtTheLimitAndRefuseOnePast)
{
    // A document of one element whose list holds n items.
    const auto one = [](const char* field, const std::function<QByteArray(int)>& item, int n) {
        QByteArray s = R"({"pages":[{"elements":[{"id":"e","type":"a",")";
        s += field;
        s += "\":[";
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + item(i);
        return s + "]}]}]}";
    };
    const auto vertex = [](int) { return QByteArray("[1,2]"); };
    const auto param = [](int) { return QByteArray(R"(["p","v"])"); };
    const auto node = [](int) { return QByteArray(R"(["e"])"); };
    const struct {
        const char* field;
        std::function<QByteArray(int)> item;
        int limit;
        const char8_t* message;
    } cases[] = {
        {"vertices", vertex, TSchematicLoader::MaxVertices, u8"вершин больше 100000 (100001)"},
        {"params", param, TSchematicLoader::MaxParams, u8"параметров больше 1000 (1001)"},
        {"nodes", node, TSchematicLoader::MaxNodes, u8"узлов связи больше 1000 (1001)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(one(c.field, c.item, c.limit)), "") << c.field;
        const std::string message = Refusal(one(c.field, c.item, c.limit + 1));
        EXPECT_NE(message.find(Cp1251(u8"страница 1, элемент 1 (id \"e\"): ") + Cp1251(c.message)),
                  std::string::npos)
            << c.field << ": " << message;
    }

    const auto ids = [](int n) {
        QByteArray s = R"({"pages":[{"elements":[{"id":"e","type":"a","nodes":[[)";
        for (int i = 0; i < n; ++i)
            s += i ? ",\"e\"" : "\"e\"";
        return s + "]]}]}]}";
    };
    EXPECT_EQ(Refusal(ids(TSchematicLoader::MaxNodeIds)), "");
    EXPECT_NE(Refusal(ids(TSchematicLoader::MaxNodeIds + 1))
                  .find(Cp1251(u8"узел 1: id в узле больше 10000")),
              std::string::npos);

    // Nesting: depth 32 loads, depth 33 is refused at the innermost element.
    const auto nested = [](int depth) {
        QByteArray s = R"({"pages":[{"elements":)";
        for (int i = 0; i < depth; ++i)
            s += R"([{"type":"c","elements":)";
        s += "[]";
        for (int i = 0; i < depth; ++i)
            s += "}]";
        return s + "}]}";
    };
    EXPECT_EQ(Refusal(nested(TSchematicLoader::MaxDepth)), "");
    std::string path = Cp1251(u8"страница 1, элемент 1");
    for (int i = 1; i < 33; ++i)
        path += ".1";
    EXPECT_NE(Refusal(nested(33)).find(path + Cp1251(u8": вложенность элементов больше 32")),
              std::string::npos);

    // The size is refused before any parsing.
    QByteArray huge(TSchematicLoader::MaxFileSize + 1, ' ');
    EXPECT_NE(Refusal(huge).find(Cp1251(u8"файл больше 64 МиБ")), std::string::npos);
}

TEST(SchematicLoader, LoadFromFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("good.sde");
    const QString bad = dir.filePath(W(u8"схема.sde"));
    const QString missing = dir.filePath("missing.sde");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF");  // a byte-order mark, as some editors write it
        f.write(Utf8(kSchematic));
        QFile g(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(R"({"pages":[{"elements":[{"type":"a","x":1e10}]}]})");
    }
    const auto doc = LoadSchematic(good);
    EXPECT_EQ(doc->Pages().Item(0).SDEObjects().Item(0).Id(), "bus");

    const std::string badName = ToCp1251(QDir::toNativeSeparators(bad));
    EXPECT_EQ(ErrorOf([&] { LoadSchematic(bad); }),
              Cp1251(u8"Файл схемы \"") + badName +
                  Cp1251(u8"\" не прочитан: страница 1, элемент 1: координата x вне пределов "
                         u8"±100000000 (10000000000)"));
    for (const QString& name : {missing, dir.path()}) {
        const std::string message = ErrorOf([&] { LoadSchematic(name); });
        EXPECT_EQ(message, Cp1251(u8"Не удаётся открыть файл схемы \"") +
                               ToCp1251(QDir::toNativeSeparators(name)) + "\"");
    }
}

TEST(SchematicLoader, RefusedWhereTheFaultStands)
{
    const struct {
        const char8_t* json;
        const char8_t* message;  // what follows "Схема не прочитана: "
    } cases[] = {
        // Half a surrogate pair, named at its escape: on its own, before
        // another escape or a control escape, in a key.
        {u8R"({"pages":[{"elements":[{"type":"a\ud800"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: половина суррогатной пары "\ud800" без второй половины (\uDC00..\uDFFF))"},
        {u8R"({"pages":[{"elements":[{"type":"a\uDBFF\u0041"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: половина суррогатной пары "\uDBFF")"},
        {u8R"({"pages":[{"elements":[{"type":"a\ud800\ud800"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: половина суррогатной пары "\ud800")"},
        {u8R"({"pages":[{"elements":[{"type":"a\ud800\nb"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: половина суррогатной пары "\ud800")"},
        {u8R"({"pages":[{"elements":[{"type":"a\udc00"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: половина суррогатной пары "\udc00" без первой половины (\uD800..\uDBFF))"},
        {u8"{\"pages\":[\n {\"\\uDFFF\":1}]}",
         u8R"(строка 2, столбец 4: ошибка синтаксиса JSON: половина суррогатной пары "\uDFFF" без первой)"},
        // A key given twice, at every level of the file.
        {u8R"({"pages":[{}],"pages":[{}]})", u8R"(поле "pages" задано дважды)"},
        {u8R"({"version":1,"version":1,"pages":[{}]})", u8R"(поле "version" задано дважды)"},
        {u8R"({"pages":[{"color":1,"color":2}]})", u8R"(страница 1: поле "color" задано дважды)"},
        {u8R"({"pages":[{},{"elements":[],"elements":[]}]})",
         u8R"(страница 2: поле "elements" задано дважды)"},
        {u8R"({"pages":[{"elements":[{"type":"a","type":"b"}]}]})",
         u8R"(страница 1, элемент 1: поле "type" задано дважды)"},
        {u8R"({"pages":[{"elements":[{"id":"q","type":"a","x":1,"x":2}]}]})",
         u8R"(страница 1, элемент 1 (id "q"): поле "x" задано дважды)"},
        {u8R"({"pages":[{"elements":[{"id":"q","id":"r","type":"a"}]}]})",
         u8R"(страница 1, элемент 1 (id "q"): поле "id" задано дважды)"},
        {u8R"({"pages":[{"elements":[{"type":"c","elements":[{"type":"a","params":[],"params":[]}]}]}]})",
         u8R"(страница 1, элемент 1.1: поле "params" задано дважды)"},
        // A fault of the syntax anywhere comes before a fault of the schematic.
        {u8R"({"pages":[{"elements":[{"type":"a","q":1}]}]} x)",
         u8R"(строка 1, столбец 47: ошибка синтаксиса JSON: лишний текст после конца документа)"},
        {u8R"({"pages":[{"elements":[{"type":"a","q":1},{"type":"\udc00"}]}]})",
         u8R"(строка 1, столбец 52: ошибка синтаксиса JSON: половина суррогатной пары)"},
        // Each kind of syntax fault in its words.
        {u8R"({"pages" [{}]})",
         u8R"(строка 1, столбец 11: ошибка синтаксиса JSON: нет двоеточия после имени поля)"},
        {u8R"({"pages":[{"color":1 "elements":[]}]})",
         u8R"(строка 1, столбец 23: ошибка синтаксиса JSON: нет запятой между значениями)"},
        {u8R"({"pages":[{}})",
         u8R"(строка 1, столбец 14: ошибка синтаксиса JSON: массив не закрыт)"},
        {u8R"({"pages":[{}])",
         u8R"(строка 1, столбец 14: ошибка синтаксиса JSON: объект не закрыт)"},
        {u8R"({"pages":[{,}]})",
         u8R"(строка 1, столбец 13: ошибка синтаксиса JSON: ожидается имя поля в кавычках)"},
        {u8R"({"pages":[{}]}})", u8R"(строка 1, столбец 15: ошибка синтаксиса JSON: лишний текст)"},
        {u8R"({"pages":[{"color":)",
         u8R"(строка 1, столбец 20: ошибка синтаксиса JSON: файл обрывается)"},
        {u8R"({"pages":[{"color":]}]})",
         u8R"(строка 1, столбец 21: ошибка синтаксиса JSON: недопустимое значение)"},
        {u8R"({"pages":[{"color":tru}]})",
         u8R"(строка 1, столбец 23: ошибка синтаксиса JSON: недопустимое значение)"},
        {u8R"({"pages":[{"color":-}]})",
         u8R"(строка 1, столбец 21: ошибка синтаксиса JSON: недопустимое число)"},
        {u8R"({"pages":[{"color":1e999}]})",
         u8R"(строка 1, столбец 20: ошибка синтаксиса JSON: недопустимое число)"},
        {u8R"({"pages":[{"elements":[{"type":"\q"}]}]})",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: недопустимая последовательность после "\")"},
        {u8R"({"pages":[{"elements":[{"type":"\u12"}]}]})",
         u8R"(строка 1, столбец 37: ошибка синтаксиса JSON: недопустимая последовательность после "\")"},
        {u8"{\"pages\":[{\"elements\":[{\"type\":\"a\tb\"}]}]}",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: управляющий символ в тексте)"},
        {u8R"({"pages":[{"elements":[{"type":"a)",
         u8R"(строка 1, столбец 34: ошибка синтаксиса JSON: текст не закрыт)"},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(Utf8(c.json));
        const std::string expected = Cp1251(u8"Схема не прочитана: ") + Cp1251(c.message);
        EXPECT_EQ(message.substr(0, expected.size()), expected) << ToCp1251(W(c.json));
    }
}

TEST(SchematicLoader, SurrogatePairsLoad)
{
    // Escaped and written out, the same character beyond the 16-bit range.
    const auto doc = ParseSchematic(Utf8(
        u8R"({"pages":[{"elements":[{"type":"\ud83d\uDE00"},{"type":"😀","params":[["\uD834\uDD1E","x"]]}]}]})"));
    const SDEObjects2& top = doc->Pages().Item(0).SDEObjects();
    EXPECT_EQ(top.Item(0).TypeName(), W(u8"😀"));
    EXPECT_EQ(top.Item(0).TypeName().size(), 2);
    EXPECT_EQ(top.Item(1).TypeName(), W(u8"😀"));
    EXPECT_EQ(top.Item(1).Params().Item(1).Name, W(u8"𝄞"));
}

TEST(SchematicLoader, TheElementBoundCountsNestedElementsAndRefusesTheFirstPast)
{
    // n - 1 top-level elements, then a container holding `inner` elements.
    const auto file = [](int n, int inner) {
        QByteArray s = R"({"pages":[{"elements":[)";
        s.reserve(qsizetype(n) * 13 + 64);
        for (int i = 1; i < n; ++i)
            s += R"({"type":"a"},)";
        s += R"({"type":"c","elements":[)";
        for (int i = 0; i < inner; ++i)
            s += i ? R"(,{"type":"a"})" : R"({"type":"a"})";
        return s + "]}]}]}";
    };
    const int n = TSchematicLoader::MaxElements;
    EXPECT_EQ(Refusal(file(n - 1, 1)), "");
    EXPECT_EQ(Refusal(file(n - 1, 2)),
              Cp1251(u8"Схема не прочитана: страница 1, элемент 999999.2: элементов в схеме "
                     u8"больше 1000000"));
}

TEST(SchematicLoader, AListPastItsBoundIsCountedToItsEnd)
{
    QByteArray s = R"({"pages":[{"elements":[{"type":"a","params":[)";
    for (int i = 0; i < TSchematicLoader::MaxParams + 3; ++i)
        s += i < TSchematicLoader::MaxParams ? R"(["p","v"],)" : R"(["p",[{"deep":[[]]}]],)";
    s.chop(1);
    s += "]}]}]}";
    EXPECT_EQ(Refusal(s), Cp1251(u8"Схема не прочитана: страница 1, элемент 1: параметров больше "
                                 u8"1000 (1003)"));
}

TEST(SchematicLoader, SmallerLimitsHoldAtTheLimitAndRefuseOnePast)
{
    TSchematicLimits limits;
    limits.FileSize = 1000;
    limits.Pages = 2;
    limits.Elements = 3;
    const auto refusal = [&](const QByteArray& text) {
        try {
            TSchematicLoader(Cp1251(u8"Схема"), limits).Parse(text);
        } catch (const ESDEError& e) {
            return e.Message();
        }
        return std::string();
    };
    EXPECT_EQ(refusal(R"({"pages":[{},{"elements":[{"type":"a"},{"type":"a"},{"type":"a"}]}]})"),
              "");
    EXPECT_EQ(refusal(R"({"pages":[{},{},{}]})"), Cp1251(u8"Схема: страниц больше 2 (3)"));
    EXPECT_EQ(
        refusal(
            R"({"pages":[{"elements":[{"type":"a"},{"type":"a","elements":[{"type":"a"},{"type":"a"}]}]}]})"),
        Cp1251(u8"Схема: страница 1, элемент 2.2: элементов в схеме больше 3"));
    EXPECT_EQ(refusal(QByteArray(1001, ' ')), Cp1251(u8"Схема: файл больше 1000 байт (1001 байт)"));
}
