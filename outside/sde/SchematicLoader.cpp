#include "outside/sde/SchematicLoader.h"

#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace {

std::string R(const char8_t* utf8) { return Cp1251(utf8); }

std::string Field(const char* name) { return R(u8"поле \"") + name + "\""; }

// Keys the format does not know are refused: a misspelt "vertices" would
// otherwise load as an element without vertices.
bool UnknownKey(const QJsonObject& object, std::initializer_list<const char*> known, QString& key)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char* k : known)
            found = found || it.key() == QLatin1String(k);
        if (!found) {
            key = it.key();
            return true;
        }
    }
    return false;
}

// A JSON number that is a whole number within [lo, hi].
bool WholeNumber(const QJsonValue& v, double lo, double hi, double& value)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < lo || d > hi)
        return false;
    value = d;
    return true;
}

// The text of a number kept as a parameter value: an integer as its digits
// (exactly, up to 64 bits), any other number in the platform's float form.
QString NumberText(const QJsonValue& v)
{
    const double d = v.toDouble();
    const qint64 i = v.toInteger();
    if (static_cast<double>(i) == d)
        return QString::number(i);
    return FromCp1251(FloatToStr(d));
}

const char8_t* SyntaxErrorText(int error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject: return u8"объект не закрыт (нет \"}\")";
    case QJsonParseError::MissingNameSeparator: return u8"нет двоеточия после имени поля";
    case QJsonParseError::UnterminatedArray: return u8"массив не закрыт (нет \"]\")";
    case QJsonParseError::MissingValueSeparator: return u8"нет запятой между значениями";
    case QJsonParseError::IllegalValue: return u8"недопустимое значение";
    case QJsonParseError::TerminationByNumber: return u8"файл обрывается на числе";
    case QJsonParseError::IllegalNumber: return u8"недопустимое число";
    case QJsonParseError::IllegalEscapeSequence:
        return u8"недопустимая последовательность после \"\\\"";
    case QJsonParseError::IllegalUTF8String: return u8"текст не в кодировке UTF-8";
    case QJsonParseError::UnterminatedString: return u8"текст не закрыт (нет кавычки)";
    case QJsonParseError::MissingObject: return u8"ожидается объект";
    case QJsonParseError::DeepNesting: return u8"слишком глубокая вложенность";
    case QJsonParseError::DocumentTooLarge: return u8"документ слишком велик";
    case QJsonParseError::GarbageAtEnd: return u8"лишний текст после конца документа";
    default: return u8"ошибка синтаксиса";
    }
}

}  // namespace

std::string SchematicQuote(const QString& text)
{
    constexpr int kMax = 64;
    std::string s = ToCp1251(text.size() > kMax ? text.left(kMax) : text);
    if (text.size() > kMax)
        s += "...";
    return "\"" + s + "\"";
}

void TSchematicLoader::Fail(const std::string& place, const std::string& what) const
{
    throw ESDEError(FSource + ": " + (place.empty() ? what : place + ": " + what));
}

void TSchematicLoader::FailSyntax(const QByteArray& bytes, int offset, int error) const
{
    const int end = std::clamp(offset, 0, int(bytes.size()));
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < end; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // A byte-order mark is no character of the first line.
    if (lineStart == 0 && bytes.startsWith("\xEF\xBB\xBF") && end >= 3)
        lineStart = 3;
    int column = 1;
    for (int i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)  // UTF-8 characters, not bytes
            ++column;
    Fail(R(u8"строка ") + IntToStr(line) + R(u8", столбец ") + IntToStr(column),
         R(u8"ошибка синтаксиса JSON: ") + R(SyntaxErrorText(error)));
}

QString TSchematicLoader::Text(const QJsonValue& value, const std::string& place,
                               const char8_t* what) const
{
    if (!value.isString())
        Fail(place, R(what) + R(u8": ожидается текст"));
    QString s = value.toString();
    // Map files keep texts zero-terminated; a zero inside would cut them.
    if (s.contains(QChar(0)))
        Fail(place, R(what) + R(u8": текст содержит символ с кодом 0"));
    return s;
}

double TSchematicLoader::Coordinate(const QJsonValue& value, const std::string& place,
                                    const std::string& name) const
{
    if (!value.isDouble())
        Fail(place, R(u8"координата ") + name + R(u8": ожидается число"));
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > MaxCoordinate)
        Fail(place,
             R(u8"координата ") + name + R(u8" вне пределов ±100000000 (") + FloatToStr(d) + ")");
    return d;
}

std::unique_ptr<ISDEDocument> TSchematicLoader::Parse(const QByteArray& bytes)
{
    FElementCount = 0;
    FIds.clear();
    FPending.clear();
    if (bytes.size() > MaxFileSize)
        Fail({}, R(u8"файл больше 64 МиБ (") + IntToStr(bytes.size()) + R(u8" байт)"));
    if (bytes.trimmed().isEmpty())
        Fail({}, R(u8"файл пуст"));

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        FailSyntax(bytes, error.offset, error.error);
    if (!json.isObject())
        Fail({}, R(u8"файл должен быть объектом JSON ({ ... })"));
    const QJsonObject root = json.object();
    QString key;
    if (UnknownKey(root, {"version", "pages"}, key))
        Fail({}, R(u8"неизвестное поле ") + SchematicQuote(key));

    if (root.contains(QLatin1String("version"))) {
        const QJsonValue v = root.value(QLatin1String("version"));
        if (!v.isDouble())
            Fail({}, Field("version") + R(u8": ожидается число"));
        if (v.toDouble() != 1)
            Fail({}, R(u8"версия формата ") + FloatToStr(v.toDouble()) +
                         R(u8" не поддерживается (читается версия 1)"));
    }

    if (!root.contains(QLatin1String("pages")))
        Fail({}, R(u8"нет поля \"pages\""));
    const QJsonValue pages = root.value(QLatin1String("pages"));
    if (!pages.isArray())
        Fail({}, Field("pages") + R(u8": ожидается массив страниц"));
    const QJsonArray list = pages.toArray();
    if (list.isEmpty())
        Fail({}, R(u8"в схеме нет ни одной страницы"));
    if (list.size() > MaxPages)
        Fail({}, R(u8"страниц больше ") + IntToStr(MaxPages) + " (" + IntToStr(list.size()) + ")");

    auto document = std::make_unique<ISDEDocument>();
    document->FPages.FList.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        auto page = std::make_unique<SDEPage>();
        ReadPage(list.at(i), i, *page);
        document->FPages.FList.push_back(std::move(page));
    }
    ResolveNodes();
    return document;
}

void TSchematicLoader::ReadPage(const QJsonValue& value, int page, SDEPage& target)
{
    const std::string place = R(u8"страница ") + IntToStr(page + 1);
    if (!value.isObject())
        Fail(place, R(u8"страница должна быть объектом JSON ({ ... })"));
    const QJsonObject object = value.toObject();
    QString key;
    if (UnknownKey(object, {"color", "elements"}, key))
        Fail(place, R(u8"неизвестное поле ") + SchematicQuote(key));

    if (object.contains(QLatin1String("color"))) {
        const QJsonValue v = object.value(QLatin1String("color"));
        double d = 0;
        int i = 0;
        if (WholeNumber(v, -2147483648.0, 4294967295.0, d))
            target.FColor =
                d < 0 ? static_cast<uint32_t>(static_cast<int32_t>(d)) : static_cast<uint32_t>(d);
        else if (v.isString() && TryStrToInt(ToCp1251(v.toString()), i))
            target.FColor = static_cast<uint32_t>(i);
        else
            Fail(place, Field("color") + R(u8": ожидается целое число 0xBBGGRR (число или текст: "
                                           u8"десятичный, \"$hex\", \"0xhex\")"));
    }
    if (object.contains(QLatin1String("elements")))
        ReadElements(object.value(QLatin1String("elements")), page, place, place, 1,
                     target.FObjects);
}

void TSchematicLoader::ReadElements(const QJsonValue& value, int page,
                                    const std::string& parentPath, const std::string& place,
                                    int depth, SDEObjects2& target)
{
    if (!value.isArray())
        Fail(place, Field("elements") + R(u8": ожидается массив элементов"));
    const QJsonArray list = value.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const std::string path =
            parentPath + (depth == 1 ? R(u8", элемент ") : std::string(".")) + IntToStr(i + 1);
        target.FList.push_back(ReadElement(list.at(i), page, path, depth));
    }
}

std::unique_ptr<SDEObject2> TSchematicLoader::ReadElement(const QJsonValue& value, int page,
                                                          const std::string& path, int depth)
{
    if (depth > MaxDepth)
        Fail(path, R(u8"вложенность элементов больше ") + IntToStr(MaxDepth));
    if (++FElementCount > MaxElements)
        Fail(path, R(u8"элементов в схеме больше ") + IntToStr(MaxElements));
    if (!value.isObject())
        Fail(path, R(u8"элемент должен быть объектом JSON ({ ... })"));
    const QJsonObject object = value.toObject();
    auto e = std::make_unique<SDEObject2>();

    if (object.contains(QLatin1String("id")))
        e->FId = Text(object.value(QLatin1String("id")), path, u8"поле \"id\"");
    const std::string place =
        e->FId.isEmpty() ? path : path + " (id " + SchematicQuote(e->FId) + ")";

    QString key;
    if (UnknownKey(object,
                   {"id", "type", "orient", "x", "y", "vertices", "params", "nodes", "elements"},
                   key))
        Fail(place, R(u8"неизвестное поле ") + SchematicQuote(key));

    if (!e->FId.isEmpty()) {
        const auto found = FIds.constFind(e->FId);
        if (found != FIds.constEnd())
            Fail(place, R(u8"id ") + SchematicQuote(e->FId) + R(u8" уже есть у элемента: ") +
                            found->Place);
        FIds.insert(e->FId, TIdEntry{e.get(), page, place});
    }

    if (!object.contains(QLatin1String("type")))
        Fail(place, R(u8"нет поля \"type\""));
    e->FTypeName = Text(object.value(QLatin1String("type")), place, u8"поле \"type\"");
    if (e->FTypeName.isEmpty())
        Fail(place, R(u8"поле \"type\" пусто"));

    if (object.contains(QLatin1String("orient"))) {
        double d = 0;
        if (!WholeNumber(object.value(QLatin1String("orient")), -2147483648.0, 2147483647.0, d))
            Fail(place, Field("orient") +
                            R(u8": ожидается целое число четвертей оборота в 32-битном диапазоне"));
        e->FOrient90 = static_cast<int>(d);
    }
    if (object.contains(QLatin1String("x")))
        e->FInsertion.X = Coordinate(object.value(QLatin1String("x")), place, "x");
    if (object.contains(QLatin1String("y")))
        e->FInsertion.Y = Coordinate(object.value(QLatin1String("y")), place, "y");
    if (object.contains(QLatin1String("vertices")))
        ReadVertices(object.value(QLatin1String("vertices")), place, *e);

    e->FParams.FList.push_back(Param{QStringLiteral(u"имя"), e->FId});
    if (object.contains(QLatin1String("params")))
        ReadParams(object.value(QLatin1String("params")), place, *e);

    if (object.contains(QLatin1String("nodes"))) {
        const QJsonValue nodes = object.value(QLatin1String("nodes"));
        CheckNodes(nodes, place);
        if (!nodes.toArray().isEmpty())
            FPending.push_back(TPendingNodes{e.get(), page, place, nodes.toArray()});
    }

    if (object.contains(QLatin1String("elements"))) {
        e->FElements = std::make_unique<SDEObjects2>();
        ReadElements(object.value(QLatin1String("elements")), page, path, place, depth + 1,
                     *e->FElements);
    }
    return e;
}

void TSchematicLoader::ReadVertices(const QJsonValue& value, const std::string& place,
                                    SDEObject2& e) const
{
    if (!value.isArray())
        Fail(place, Field("vertices") + R(u8": ожидается массив вершин [[x, y], ...]"));
    const QJsonArray list = value.toArray();
    if (list.size() > MaxVertices)
        Fail(place,
             R(u8"вершин больше ") + IntToStr(MaxVertices) + " (" + IntToStr(list.size()) + ")");
    e.FVertices.reserve(list.size());
    for (int k = 0; k < list.size(); ++k) {
        const std::string at = place + R(u8", вершина ") + IntToStr(k + 1);
        const QJsonValue v = list.at(k);
        if (!v.isArray() || v.toArray().size() != 2)
            Fail(at, R(u8"ожидается пара чисел [x, y]"));
        const QJsonArray pair = v.toArray();
        e.FVertices.push_back(
            TSchematicPoint{Coordinate(pair.at(0), at, "x"), Coordinate(pair.at(1), at, "y")});
    }
}

void TSchematicLoader::ReadParams(const QJsonValue& value, const std::string& place,
                                  SDEObject2& e) const
{
    if (!value.isArray())
        Fail(place, Field("params") + R(u8": ожидается массив пар [\"имя\", \"значение\"]"));
    const QJsonArray list = value.toArray();
    if (list.size() > MaxParams)
        Fail(place,
             R(u8"параметров больше ") + IntToStr(MaxParams) + " (" + IntToStr(list.size()) + ")");
    e.FParams.FList.reserve(list.size() + 1);
    for (int k = 0; k < list.size(); ++k) {
        const std::string at = place + R(u8", параметр ") + IntToStr(k + 1);
        const QJsonValue v = list.at(k);
        if (!v.isArray() || v.toArray().size() != 2)
            Fail(at, R(u8"ожидается пара [\"имя\", \"значение\"]"));
        const QJsonArray pair = v.toArray();
        Param p;
        p.Name = Text(pair.at(0), at, u8"имя параметра");
        // The model's own first parameter; one from the file could never be
        // found by its name.
        if (p.Name == QStringLiteral(u"имя"))
            Fail(at, R(u8"параметр \"имя\" задаётся полем \"id\""));
        if (pair.at(1).isDouble())
            p.Value = NumberText(pair.at(1));
        else if (pair.at(1).isString())
            p.Value = Text(pair.at(1), at, u8"значение параметра");
        else
            Fail(at, R(u8"значение параметра: ожидается текст или число"));
        e.FParams.FList.push_back(std::move(p));
    }
}

void TSchematicLoader::CheckNodes(const QJsonValue& value, const std::string& place) const
{
    if (!value.isArray())
        Fail(place, Field("nodes") + R(u8": ожидается массив узлов [[\"id\", ...], ...]"));
    const QJsonArray list = value.toArray();
    if (list.size() > MaxNodes)
        Fail(place,
             R(u8"узлов связи больше ") + IntToStr(MaxNodes) + " (" + IntToStr(list.size()) + ")");
    for (int k = 0; k < list.size(); ++k) {
        const std::string at = place + R(u8", узел ") + IntToStr(k + 1);
        const QJsonValue v = list.at(k);
        if (!v.isArray())
            Fail(at, R(u8"узел: ожидается массив id [\"id\", ...]"));
        const QJsonArray ids = v.toArray();
        if (ids.size() > MaxNodeIds)
            Fail(at, R(u8"id в узле больше ") + IntToStr(MaxNodeIds) + " (" + IntToStr(ids.size()) +
                         ")");
        for (int j = 0; j < ids.size(); ++j)
            if (Text(ids.at(j), at, u8"id в узле").isEmpty())
                Fail(at, R(u8"пустой id в узле"));
    }
}

void TSchematicLoader::ResolveNodes()
{
    for (const TPendingNodes& p : FPending) {
        std::vector<Node2>& nodes = p.Element->FNodes.FList;
        nodes.resize(p.Nodes.size());
        for (int k = 0; k < p.Nodes.size(); ++k) {
            const QJsonArray ids = p.Nodes.at(k).toArray();
            std::vector<const SDEObject2*>& attached = nodes[k].FList;
            attached.reserve(ids.size());
            for (int j = 0; j < ids.size(); ++j) {
                const QString id = ids.at(j).toString();
                const auto found = FIds.constFind(id);
                const std::string at = p.Place + R(u8", узел ") + IntToStr(k + 1);
                if (found == FIds.constEnd())
                    Fail(at, R(u8"нет элемента с id ") + SchematicQuote(id));
                if (found->Page != p.Page)
                    Fail(at, R(u8"элемент с id ") + SchematicQuote(id) +
                                 R(u8" стоит на другой странице: ") + found->Place);
                attached.push_back(found->Element);
            }
        }
    }
}

std::unique_ptr<ISDEDocument> ParseSchematic(const QByteArray& bytes)
{
    return TSchematicLoader(Cp1251(u8"Схема не прочитана")).Parse(bytes);
}

std::unique_ptr<ISDEDocument> LoadSchematic(const QString& fileName)
{
    const std::string name = "\"" + ToCp1251(QDir::toNativeSeparators(fileName)) + "\"";
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESDEError(Cp1251(u8"Не удаётся открыть файл схемы ") + name);
    const std::string source = Cp1251(u8"Файл схемы ") + name + Cp1251(u8" не прочитан");
    // Read one byte past the bound, so that a file growing under us or a
    // device without a size is refused as well.
    if (!file.isSequential() && file.size() > TSchematicLoader::MaxFileSize)
        throw ESDEError(source + Cp1251(u8": файл больше 64 МиБ (") + IntToStr(file.size()) +
                        Cp1251(u8" байт)"));
    const QByteArray bytes = file.read(TSchematicLoader::MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw ESDEError(Cp1251(u8"Не удаётся прочитать файл схемы ") + name);
    return TSchematicLoader(source).Parse(bytes);
}
