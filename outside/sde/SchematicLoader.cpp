#include "outside/sde/SchematicLoader.h"

#include "platform/Cp1251.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

namespace {

std::string R(const char8_t* utf8) { return Cp1251(utf8); }

std::string Field(const char* name) { return R(u8"поле \"") + name + "\""; }

// The keys of each object of the format, by index (a bit of TFrame::Seen).
constexpr const char* kFileKeys[] = {"version", "pages"};
enum { FileVersion, FilePages };
constexpr const char* kPageKeys[] = {"color", "elements"};
enum { PageColor, PageElements };
constexpr const char* kElementKeys[] = {"id",       "type",   "orient", "x",       "y",
                                        "vertices", "params", "nodes",  "elements"};
enum {
    ElementId,
    ElementType,
    ElementOrient,
    ElementX,
    ElementY,
    ElementVertices,
    ElementParams,
    ElementNodes,
    ElementElements
};

// The frames of the deepest file the limits let through: the file, its
// pages, (elements, element) at every depth, the innermost element's pair in
// its list, a skipped value.
size_t MaxFrames(const TSchematicLimits& limits)
{
    return 8 + 2 * static_cast<size_t>(std::clamp(limits.Depth, 0, 1000) + 1);
}

// The refusal of a file of size bytes past the bound.
std::string SizeFault(int64_t bound, int64_t size)
{
    const std::string limit = bound % (int64_t(1) << 20) == 0 ? IntToStr(bound >> 20) + R(u8" МиБ")
                                                              : IntToStr(bound) + R(u8" байт");
    return R(u8"файл больше ") + limit + " (" + IntToStr(size) + R(u8" байт)");
}

// The distinct element types whose text elements share; past this many, each
// further element keeps its own copy.
constexpr size_t kMaxSharedTypes = 4096;

int KeyIndex(const std::string& key, const char* const* keys, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (key == keys[i])
            return static_cast<int>(i);
    return -1;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The 16-bit value of the escape "\uXXXX" at bytes[at], or -1 when there is none.
int EscapeAt(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 6 > bytes.size() || bytes[at] != '\\' || bytes[at + 1] != 'u')
        return -1;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!IsHex(bytes[i]))
            return -1;
    // Not an escape when the backslash is itself escaped.
    qsizetype slashes = 0;
    for (qsizetype i = at - 1; i >= 0 && bytes[i] == '\\'; --i)
        ++slashes;
    if (slashes % 2 != 0)
        return -1;
    return std::stoi(bytes.mid(at + 2, 4).toStdString(), nullptr, 16);
}

// Where the escape of half a surrogate pair starts that the reader refused,
// when the last byte it took is last; -1 when it cannot be found. A lone low
// half is refused on its last hex digit. A high half is refused on what
// follows it: on that byte, on the byte after a backslash, or on the last
// digit of the escape after it.
qsizetype LoneSurrogateAt(const QByteArray& bytes, qsizetype last, bool high)
{
    const auto half = [&](qsizetype at) {
        const int unit = EscapeAt(bytes, at);
        return high ? unit >= 0xD800 && unit <= 0xDBFF : unit >= 0xDC00 && unit <= 0xDFFF;
    };
    if (!high)
        return half(last - 5) ? last - 5 : -1;
    if (EscapeAt(bytes, last - 5) >= 0 && half(last - 11))
        return last - 11;
    if (last >= 1 && bytes[last - 1] == '\\' && half(last - 7))
        return last - 7;
    return half(last - 6) ? last - 6 : -1;
}

// The text of what between prefix and the next ';' (or the end).
std::string Between(const std::string& what, const char* prefix)
{
    const size_t start = what.find(prefix);
    if (start == std::string::npos)
        return {};
    const size_t from = start + std::string_view(prefix).size();
    const size_t end = what.find(';', from);
    return what.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Whether a token of that name can begin a value (so that a missing comma
// explains it).
bool StartsValue(const std::string& token)
{
    return token == "string literal" || token == "number literal" || token == "true literal" ||
           token == "false literal" || token == "null literal" || token == "'['" || token == "'{'";
}

// The faults of the JSON syntax that the messages tell apart.
enum class TSyntax {
    Other,
    ObjectOpen,
    ArrayOpen,
    Colon,
    Comma,
    Value,
    Number,
    Escape,
    Utf8,
    StringOpen,
    Garbage,
    Truncated,
    KeyExpected,
    Control,
};

std::string SyntaxText(TSyntax error)
{
    switch (error) {
    case TSyntax::ObjectOpen: return R(u8"объект не закрыт (нет \"}\")");
    case TSyntax::ArrayOpen: return R(u8"массив не закрыт (нет \"]\")");
    case TSyntax::Colon: return R(u8"нет двоеточия после имени поля");
    case TSyntax::Comma: return R(u8"нет запятой между значениями");
    case TSyntax::Value: return R(u8"недопустимое значение");
    case TSyntax::Number: return R(u8"недопустимое число");
    case TSyntax::Escape: return R(u8"недопустимая последовательность после \"\\\"");
    case TSyntax::Utf8: return R(u8"текст не в кодировке UTF-8");
    case TSyntax::StringOpen: return R(u8"текст не закрыт (нет кавычки)");
    case TSyntax::Garbage: return R(u8"лишний текст после конца документа");
    case TSyntax::Truncated: return R(u8"файл обрывается, не хватает значения");
    case TSyntax::KeyExpected: return R(u8"ожидается имя поля в кавычках");
    case TSyntax::Control: return R(u8"управляющий символ в тексте (записывается через \"\\\")");
    default: return R(u8"ошибка синтаксиса");
    }
}

QString ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A number that is a whole number within [lo, hi].
bool WholeNumber(double d, double lo, double hi)
{
    return d == std::trunc(d) && d >= lo && d <= hi;
}

}  // namespace

// The JSON reader's events, handed to the loader. The first fault of the
// schematic ends the building; the rest of the file is still read, keeping
// nothing, so that a fault of the JSON syntax anywhere is the one reported
// (a file that is no JSON at all is told so first). Syntax faults end the
// reading at once.
class TSchematicSax : public nlohmann::json_sax<nlohmann::json> {
public:
    using TJson = TSchematicLoader::TJson;
    using TValue = TSchematicLoader::TValue;

    explicit TSchematicSax(TSchematicLoader& loader) : FLoader(loader) {}

    // The fault of the schematic met while reading, if any.
    const std::optional<ESDEError>& Fault() const { return FFault; }

    bool null() override { return Scalar(TJson::Null); }
    bool boolean(bool) override { return Scalar(TJson::Bool); }
    bool number_integer(number_integer_t value) override
    {
        return Number(static_cast<double>(value), true, value);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Past the signed 64-bit range an integer is kept as a double.
        const bool fits = value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        return Number(static_cast<double>(value), fits, fits ? static_cast<int64_t>(value) : 0);
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        // A whole double within the 64-bit range is kept as that integer
        // (2^63 itself is past it).
        const bool fits = value == std::trunc(value) && value >= -9223372036854775808.0 &&
                          value < 9223372036854775808.0;
        return Number(value, fits, fits ? static_cast<int64_t>(value) : 0);
    }
    bool string(string_t& text) override
    {
        TValue v;
        v.Kind = TJson::String;
        v.Text = &text;
        return Deliver([&] { FLoader.OnValue(v); });
    }
    bool binary(binary_t&) override { return Scalar(TJson::Null); }  // not in JSON text
    bool start_object(std::size_t) override { return Scalar(TJson::Object); }
    bool key(string_t& key) override
    {
        return Deliver([&] { FLoader.OnKey(key); });
    }
    bool end_object() override
    {
        return Deliver([&] { FLoader.OnEnd(); });
    }
    bool start_array(std::size_t) override { return Scalar(TJson::Array); }
    bool end_array() override
    {
        return Deliver([&] { FLoader.OnEnd(); });
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::json::exception& error) override
    {
        // 406: a number too large for a double.
        FLoader.SyntaxError(position, token, error.what(), error.id == 406);
    }

private:
    template <class F>
    bool Deliver(F&& event)
    {
        if (FFault)
            return true;
        try {
            event();
        } catch (const ESDEError& fault) {
            FFault = fault;
            FLoader.Abandon();
        }
        return true;
    }
    bool Scalar(TJson kind)
    {
        TValue v;
        v.Kind = kind;
        return Deliver([&] { FLoader.OnValue(v); });
    }
    bool Number(double value, bool integral, int64_t integer)
    {
        TValue v;
        v.Kind = TJson::Number;
        v.Number = value;
        v.Integral = integral;
        v.Integer = integer;
        return Deliver([&] { FLoader.OnValue(v); });
    }

    TSchematicLoader& FLoader;
    std::optional<ESDEError> FFault;
};

std::string SchematicQuote(const QString& text)
{
    constexpr int kMax = 64;
    std::string s = ToCp1251(text.size() > kMax ? text.left(kMax) : text);
    if (text.size() > kMax)
        s += "...";
    return "\"" + s + "\"";
}

TSchematicLoader::TSchematicLoader(std::string source, const TSchematicLimits& limits)
    : FSource(std::move(source))
    , FLimits(limits)
{
}

TSchematicLoader::~TSchematicLoader() = default;

void TSchematicLoader::Fail(const std::string& place, const std::string& what) const
{
    throw ESDEError(FSource + ": " + (place.empty() ? what : place + ": " + what));
}

void TSchematicLoader::FailSyntax(qsizetype offset, const std::string& what) const
{
    const QByteArray& bytes = *FBytes;
    const qsizetype end = std::clamp<qsizetype>(offset, 0, bytes.size());
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // A byte-order mark is no character of the first line.
    if (lineStart == 0 && bytes.startsWith("\xEF\xBB\xBF") && end >= 3)
        lineStart = 3;
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)  // UTF-8 characters, not bytes
            ++column;
    Fail(R(u8"строка ") + IntToStr(line) + R(u8", столбец ") + IntToStr(column),
         R(u8"ошибка синтаксиса JSON: ") + what);
}

// The JSON reader describes each fault in a fixed English text; the parts it
// is told apart by are matched below. The place is a byte offset: the byte a
// fault of the text itself lies on (an escape of half a surrogate pair: its
// backslash); for a token the grammar does not allow there, the byte just past
// the token's first character, where the reading stood when it was seen not
// to fit; text after the end of the document is named by its first character.
void TSchematicLoader::SyntaxError(size_t position, const std::string& token,
                                   const std::string& what, bool overflow) const
{
    const qsizetype read = static_cast<qsizetype>(position);
    const qsizetype last = read - 1;  // the last byte the reader took
    const auto has = [&](const char* part) { return what.find(part) != std::string::npos; };
    const bool trailing = has("expected end of input");
    if (overflow)
        FailSyntax(read - static_cast<qsizetype>(token.size()), SyntaxText(TSyntax::Number));
    for (const bool high : {true, false})
        if (has(high ? "surrogate U+D800..U+DBFF" : "surrogate U+DC00..U+DFFF")) {
            const qsizetype at = LoneSurrogateAt(*FBytes, last, high);
            const std::string escape =
                at < 0 ? std::string("\\u") : FBytes->mid(at, 6).toStdString();
            FailSyntax(at < 0 ? last : at,
                       R(u8"половина суррогатной пары \"") + escape +
                           (high ? R(u8"\" без второй половины (\\uDC00..\\uDFFF)")
                                 : R(u8"\" без первой половины (\\uD800..\\uDBFF)")));
        }
    const struct {
        const char* Part;
        TSyntax Error;
    } textFaults[] = {
        {"ill-formed UTF-8", TSyntax::Utf8},
        {"invalid BOM", TSyntax::Utf8},
        {"missing closing quote", TSyntax::StringOpen},
        {"control character", TSyntax::Control},
        {"invalid string", TSyntax::Escape},
        {"invalid number", TSyntax::Number},
        {"invalid literal", trailing ? TSyntax::Garbage : TSyntax::Value},
    };
    for (const auto& fault : textFaults)
        if (has(fault.Part))
            FailSyntax(last, SyntaxText(fault.Error));

    const std::string unexpected = Between(what, "unexpected ");
    const std::string expected = Between(what, "; expected ");
    const bool inArray = expected.find("']'") != std::string::npos;
    const bool inObject = expected.find("'}'") != std::string::npos;
    if (unexpected == "end of input") {
        const TSyntax error = expected == "':'"                          ? TSyntax::Colon
                              : inArray                                  ? TSyntax::ArrayOpen
                              : inObject || expected == "string literal" ? TSyntax::ObjectOpen
                                                                         : TSyntax::Truncated;
        FailSyntax(FBytes->size(), SyntaxText(error));
    }
    // The reader's text of a string or number token is the token as written;
    // the other tokens are one character or a keyword.
    qsizetype start = last;
    if (unexpected == "string literal" || unexpected == "number literal")
        start = read - static_cast<qsizetype>(token.size());
    else if (unexpected == "true literal" || unexpected == "null literal")
        start = read - 4;
    else if (unexpected == "false literal")
        start = read - 5;
    if (trailing)
        FailSyntax(start, SyntaxText(TSyntax::Garbage));
    TSyntax error = TSyntax::Other;
    if (expected == "':'")
        error = TSyntax::Colon;
    else if (expected == "string literal")
        error = TSyntax::KeyExpected;
    else if (inArray || inObject)
        error = StartsValue(unexpected) ? TSyntax::Comma
                : inArray               ? TSyntax::ArrayOpen
                                        : TSyntax::ObjectOpen;
    else if (!unexpected.empty())
        error = TSyntax::Value;
    FailSyntax(start + 1, SyntaxText(error));
}

std::string TSchematicLoader::TextFault(const TValue& value, const char8_t* what)
{
    if (value.Kind != TJson::String)
        return R(what) + R(u8": ожидается текст");
    // Map files keep texts zero-terminated; a zero inside would cut them.
    if (value.Text->find('\0') != std::string::npos)
        return R(what) + R(u8": текст содержит символ с кодом 0");
    return {};
}

std::string TSchematicLoader::CoordinateFault(const TValue& value, const char* name)
{
    if (value.Kind != TJson::Number)
        return R(u8"координата ") + name + R(u8": ожидается число");
    if (!std::isfinite(value.Number) || std::fabs(value.Number) > MaxCoordinate)
        return R(u8"координата ") + name + R(u8" вне пределов ±100000000 (") +
               FloatToStr(value.Number) + ")";
    return {};
}

std::unique_ptr<ISDEDocument> TSchematicLoader::Parse(const QByteArray& bytes)
{
    Abandon();
    FElementCount = 0;
    if (bytes.size() > FLimits.FileSize)
        Fail({}, SizeFault(FLimits.FileSize, bytes.size()));
    if (bytes.trimmed().isEmpty())
        Fail({}, R(u8"файл пуст"));

    FBytes = &bytes;
    FDocument = std::make_unique<ISDEDocument>();
    FStack.clear();
    FStack.reserve(MaxFrames(FLimits));
    FStack.emplace_back();  // Root
    TSchematicSax sax(*this);
    const char* data = bytes.constData();
    if (!nlohmann::json::sax_parse(data, data + bytes.size(), &sax))
        FailSyntax(bytes.size(), SyntaxText(TSyntax::Other));
    if (sax.Fault())
        throw *sax.Fault();
    ResolveNodes();
    FStack.clear();
    return std::move(FDocument);
}

void TSchematicLoader::Abandon()
{
    FStack.clear();
    FDocument.reset();
    FIds.clear();
    FPending.clear();
    FRefIndex.clear();
    FRefNames.clear();
    FRefs.clear();
    FTypes.clear();
}

void TSchematicLoader::Push(TFrameKind kind)
{
    SDEObject2* element = FStack.back().Element;
    FStack.emplace_back();
    FStack.back().Kind = kind;
    FStack.back().Element = element;
}

bool TSchematicLoader::CountItem(TFrame& list, int bound, const TValue& value)
{
    if (++list.Count > bound)
        list.Over = true;
    if (!list.Over)
        return false;
    if (value.Kind == TJson::Object || value.Kind == TJson::Array)
        Push(TFrameKind::Skip);
    return true;
}

std::string TSchematicLoader::PagePlace() const
{
    // The file's object and its list of pages stand at frames 1 and 2.
    return R(u8"страница ") + IntToStr(FStack.size() > 2 ? FStack[2].Count : 0);
}

std::string TSchematicLoader::ElementPath(size_t frame) const
{
    std::string path = PagePlace();
    bool first = true;
    for (size_t i = 3; i < frame && i < FStack.size(); ++i)
        if (FStack[i].Kind == TFrameKind::Elements) {
            path += (first ? R(u8", элемент ") : std::string(".")) + IntToStr(FStack[i].Count);
            first = false;
        }
    return path;
}

std::string TSchematicLoader::ElementPlace(size_t frame) const
{
    const std::string path = ElementPath(frame);
    const SDEObject2* e = FStack[frame].Element;
    return e == nullptr || e->FId.isEmpty() ? path : path + " (id " + SchematicQuote(e->FId) + ")";
}

std::string TSchematicLoader::ItemPlace() const
{
    for (size_t i = FStack.size(); i-- > 1;) {
        const char8_t* item = FStack[i].Kind == TFrameKind::Vertices ? u8", вершина "
                              : FStack[i].Kind == TFrameKind::Params ? u8", параметр "
                              : FStack[i].Kind == TFrameKind::Nodes  ? u8", узел "
                                                                     : nullptr;
        // A list of an element stands right above the element's frame.
        if (item != nullptr)
            return ElementPlace(i - 1) + R(item) + IntToStr(FStack[i].Count);
    }
    return {};
}

void TSchematicLoader::OnKey(const std::string& key)
{
    TFrame& frame = Top();
    int index = -1;
    switch (frame.Kind) {
    case TFrameKind::File: index = KeyIndex(key, kFileKeys, std::size(kFileKeys)); break;
    case TFrameKind::Page: index = KeyIndex(key, kPageKeys, std::size(kPageKeys)); break;
    case TFrameKind::Element: index = KeyIndex(key, kElementKeys, std::size(kElementKeys)); break;
    default: return;  // inside a skipped value
    }
    const auto place = [&] {
        return frame.Kind == TFrameKind::File   ? std::string()
               : frame.Kind == TFrameKind::Page ? PagePlace()
                                                : ElementPlace(FStack.size() - 1);
    };
    // Keys the format does not know are refused: a misspelt "vertices" would
    // otherwise load as an element without vertices.
    if (index < 0)
        Fail(place(), R(u8"неизвестное поле ") + SchematicQuote(ToQString(key)));
    // Of a key given twice one value would be lost.
    if (frame.Seen & (1u << index))
        Fail(place(), R(u8"поле \"") + key + R(u8"\" задано дважды"));
    frame.Seen |= 1u << index;
    frame.Key = index;
}

void TSchematicLoader::OnValue(const TValue& value)
{
    TFrame& frame = Top();
    const bool container = value.Kind == TJson::Object || value.Kind == TJson::Array;
    switch (frame.Kind) {
    case TFrameKind::Root:
        if (value.Kind != TJson::Object)
            Fail({}, R(u8"файл должен быть объектом JSON ({ ... })"));
        Push(TFrameKind::File);
        return;
    case TFrameKind::File: FileValue(frame, value); return;
    case TFrameKind::Pages: {
        if (CountItem(frame, FLimits.Pages, value))
            return;
        if (value.Kind != TJson::Object)
            Fail(PagePlace(), R(u8"страница должна быть объектом JSON ({ ... })"));
        auto page = std::make_unique<SDEPage>();
        SDEPage* target = page.get();
        FDocument->FPages.FList.push_back(std::move(page));
        Push(TFrameKind::Page);
        Top().Page = target;
        return;
    }
    case TFrameKind::Page: PageValue(frame, value); return;
    case TFrameKind::Elements: StartElement(frame, value); return;
    case TFrameKind::Element: ElementValue(frame, value); return;
    case TFrameKind::Vertices:
    case TFrameKind::Params:
    case TFrameKind::Nodes: {
        const TFrameKind kind = frame.Kind;
        const int bound = kind == TFrameKind::Vertices ? FLimits.Vertices
                          : kind == TFrameKind::Params ? FLimits.Params
                                                       : FLimits.Nodes;
        if (CountItem(frame, bound, value))
            return;
        if (value.Kind != TJson::Array)
            Fail(ItemPlace(), kind == TFrameKind::Vertices ? R(u8"ожидается пара чисел [x, y]")
                              : kind == TFrameKind::Params
                                  ? R(u8"ожидается пара [\"имя\", \"значение\"]")
                                  : R(u8"узел: ожидается массив id [\"id\", ...]"));
        if (kind == TFrameKind::Nodes)
            frame.Element->FNodes.FList.emplace_back();
        Push(kind == TFrameKind::Vertices ? TFrameKind::Vertex
             : kind == TFrameKind::Params ? TFrameKind::Param
                                          : TFrameKind::Node);
        return;
    }
    case TFrameKind::Vertex:
    case TFrameKind::Param: {
        const bool vertex = frame.Kind == TFrameKind::Vertex;
        const int index = frame.Count++;
        if (index >= 2)
            Fail(ItemPlace(), vertex ? R(u8"ожидается пара чисел [x, y]")
                                     : R(u8"ожидается пара [\"имя\", \"значение\"]"));
        // A value that no pair may hold is refused at once; the others are
        // checked once the pair is complete, after its length.
        if (container)
            Fail(ItemPlace(), vertex       ? CoordinateFault(value, index == 0 ? "x" : "y")
                              : index == 0 ? TextFault(value, u8"имя параметра")
                                           : R(u8"значение параметра: ожидается текст или число"));
        frame.Pair[index] = value;
        frame.Pair[index].Text = nullptr;
        if (value.Kind == TJson::String)
            frame.PairText[index] = *value.Text;
        return;
    }
    case TFrameKind::Node: {
        if (CountItem(frame, FLimits.NodeIds, value))
            return;
        if (const std::string fault = TextFault(value, u8"id в узле"); !fault.empty())
            Fail(ItemPlace(), fault);
        if (value.Text->empty())
            Fail(ItemPlace(), R(u8"пустой id в узле"));
        const auto [it, added] =
            FRefIndex.try_emplace(*value.Text, static_cast<uint32_t>(FRefNames.size()));
        if (added)
            FRefNames.push_back(ToQString(*value.Text));
        FRefs.push_back(it->second);
        return;
    }
    case TFrameKind::Skip:
        if (container)
            ++frame.Open;
        return;
    }
}

void TSchematicLoader::FileValue(TFrame& frame, const TValue& value)
{
    const int key = frame.Key;
    frame.Key = -1;
    if (key == FileVersion) {
        if (value.Kind != TJson::Number)
            Fail({}, Field("version") + R(u8": ожидается число"));
        if (value.Number != 1)
            Fail({}, R(u8"версия формата ") + FloatToStr(value.Number) +
                         R(u8" не поддерживается (читается версия 1)"));
        return;
    }
    if (value.Kind != TJson::Array)
        Fail({}, Field("pages") + R(u8": ожидается массив страниц"));
    Push(TFrameKind::Pages);
}

void TSchematicLoader::PageValue(TFrame& frame, const TValue& value)
{
    const int key = frame.Key;
    frame.Key = -1;
    if (key == PageColor) {
        int i = 0;
        if (value.Kind == TJson::Number && WholeNumber(value.Number, -2147483648.0, 4294967295.0))
            frame.Page->FColor = value.Number < 0
                                     ? static_cast<uint32_t>(static_cast<int32_t>(value.Number))
                                     : static_cast<uint32_t>(value.Number);
        else if (value.Kind == TJson::String && TryStrToInt(ToCp1251(ToQString(*value.Text)), i))
            frame.Page->FColor = static_cast<uint32_t>(i);
        else
            Fail(PagePlace(),
                 Field("color") + R(u8": ожидается целое число 0xBBGGRR (число или текст: "
                                    u8"десятичный, \"$hex\", \"0xhex\")"));
        return;
    }
    if (value.Kind != TJson::Array)
        Fail(PagePlace(), Field("elements") + R(u8": ожидается массив элементов"));
    SDEObjects2* list = &frame.Page->FObjects;
    Push(TFrameKind::Elements);
    Top().List = list;
    Top().Depth = 1;
}

void TSchematicLoader::StartElement(TFrame& list, const TValue& value)
{
    ++list.Count;
    const int depth = list.Depth;
    // The element about to be pushed is named by the lists below it.
    if (depth > FLimits.Depth)
        Fail(ElementPath(FStack.size()),
             R(u8"вложенность элементов больше ") + IntToStr(FLimits.Depth));
    // Refused at the first element past the bound, before the rest is read.
    if (++FElementCount > FLimits.Elements)
        Fail(ElementPath(FStack.size()),
             R(u8"элементов в схеме больше ") + IntToStr(FLimits.Elements));
    if (value.Kind != TJson::Object)
        Fail(ElementPath(FStack.size()), R(u8"элемент должен быть объектом JSON ({ ... })"));
    auto e = std::make_unique<SDEObject2>();
    // The model's own first parameter; its value is the id, when one comes.
    e->FParams.FList.push_back(Param{QStringLiteral(u"имя"), QString()});
    SDEObject2* element = e.get();
    list.List->FList.push_back(std::move(e));
    Push(TFrameKind::Element);
    Top().Element = element;
    Top().Depth = depth;
}

void TSchematicLoader::ElementValue(TFrame& frame, const TValue& value)
{
    const int key = frame.Key;
    frame.Key = -1;
    SDEObject2& e = *frame.Element;
    const size_t self = FStack.size() - 1;
    const auto place = [&] { return ElementPlace(self); };
    const auto check = [&](const std::string& fault) {
        if (!fault.empty())
            Fail(place(), fault);
    };
    switch (key) {
    case ElementId: {
        check(TextFault(value, u8"поле \"id\""));
        e.FId = ToQString(*value.Text);
        e.FParams.FList.front().Value = e.FId;
        if (e.FId.isEmpty())
            return;
        const std::string named = place();
        const auto found = FIds.constFind(e.FId);
        if (found != FIds.constEnd())
            Fail(named,
                 R(u8"id ") + SchematicQuote(e.FId) + R(u8" уже есть у элемента: ") + found->Place);
        FIds.insert(e.FId, TIdEntry{&e, FStack[2].Count - 1, named});
        return;
    }
    case ElementType: {
        check(TextFault(value, u8"поле \"type\""));
        const auto shared = FTypes.find(*value.Text);
        if (shared != FTypes.end()) {
            e.FTypeName = shared->second;
            return;
        }
        e.FTypeName = ToQString(*value.Text);
        if (e.FTypeName.isEmpty())
            Fail(place(), R(u8"поле \"type\" пусто"));
        if (FTypes.size() < kMaxSharedTypes)
            FTypes.emplace(*value.Text, e.FTypeName);
        return;
    }
    case ElementOrient:
        if (value.Kind != TJson::Number || !WholeNumber(value.Number, -2147483648.0, 2147483647.0))
            Fail(place(), Field("orient") + R(u8": ожидается целое число четвертей оборота в "
                                              u8"32-битном диапазоне"));
        e.FOrient90 = static_cast<int>(value.Number);
        return;
    case ElementX:
        check(CoordinateFault(value, "x"));
        e.FInsertion.X = value.Number;
        return;
    case ElementY:
        check(CoordinateFault(value, "y"));
        e.FInsertion.Y = value.Number;
        return;
    case ElementVertices:
    case ElementParams:
    case ElementNodes: {
        static const struct {
            TFrameKind Kind;
            const char* Name;
            const char8_t* Expected;
        } lists[] = {
            {TFrameKind::Vertices, "vertices", u8": ожидается массив вершин [[x, y], ...]"},
            {TFrameKind::Params, "params", u8": ожидается массив пар [\"имя\", \"значение\"]"},
            {TFrameKind::Nodes, "nodes", u8": ожидается массив узлов [[\"id\", ...], ...]"},
        };
        const auto& list = lists[key - ElementVertices];
        if (value.Kind != TJson::Array)
            Fail(place(), Field(list.Name) + R(list.Expected));
        Push(list.Kind);
        return;
    }
    default: {
        if (value.Kind != TJson::Array)
            Fail(place(), Field("elements") + R(u8": ожидается массив элементов"));
        const int depth = frame.Depth + 1;
        e.FElements = std::make_unique<SDEObjects2>();
        SDEObjects2* list = e.FElements.get();
        Push(TFrameKind::Elements);
        Top().List = list;
        Top().Depth = depth;
        return;
    }
    }
}

void TSchematicLoader::EndPair(const TFrame& pair)
{
    const bool vertex = pair.Kind == TFrameKind::Vertex;
    if (pair.Count != 2)
        Fail(ItemPlace(), vertex ? R(u8"ожидается пара чисел [x, y]")
                                 : R(u8"ожидается пара [\"имя\", \"значение\"]"));
    TValue values[2] = {pair.Pair[0], pair.Pair[1]};
    for (int i = 0; i < 2; ++i)
        if (values[i].Kind == TJson::String)
            values[i].Text = &pair.PairText[i];
    const auto check = [&](const std::string& fault) {
        if (!fault.empty())
            Fail(ItemPlace(), fault);
    };
    SDEObject2& e = *pair.Element;
    if (vertex) {
        check(CoordinateFault(values[0], "x"));
        check(CoordinateFault(values[1], "y"));
        e.FVertices.push_back(TSchematicPoint{values[0].Number, values[1].Number});
        return;
    }
    Param p;
    check(TextFault(values[0], u8"имя параметра"));
    p.Name = ToQString(*values[0].Text);
    // The model's own first parameter; one from the file could never be
    // found by its name.
    if (p.Name == QStringLiteral(u"имя"))
        Fail(ItemPlace(), R(u8"параметр \"имя\" задаётся полем \"id\""));
    if (values[1].Kind == TJson::Number) {
        // The text of a number: an integer as its digits (exactly, up to 64
        // bits), any other number in the platform's float form.
        p.Value = values[1].Integral ? QString::number(values[1].Integer)
                                     : FromCp1251(FloatToStr(values[1].Number));
    } else if (values[1].Kind == TJson::String) {
        check(TextFault(values[1], u8"значение параметра"));
        p.Value = ToQString(*values[1].Text);
    } else {
        Fail(ItemPlace(), R(u8"значение параметра: ожидается текст или число"));
    }
    e.FParams.FList.push_back(std::move(p));
}

void TSchematicLoader::EndList(const TFrame& list)
{
    const size_t element = FStack.size() - 2;
    if (list.Over) {
        const bool vertices = list.Kind == TFrameKind::Vertices;
        const bool params = list.Kind == TFrameKind::Params;
        Fail(ElementPlace(element),
             (vertices ? R(u8"вершин больше ") + IntToStr(FLimits.Vertices)
              : params ? R(u8"параметров больше ") + IntToStr(FLimits.Params)
                       : R(u8"узлов связи больше ") + IntToStr(FLimits.Nodes)) +
                 " (" + IntToStr(list.Count) + ")");
    }
    if (list.Kind == TFrameKind::Nodes && list.Count > 0)
        FPending.push_back(TPendingNodes{list.Element, FStack[2].Count - 1, ElementPath(element)});
}

void TSchematicLoader::OnEnd()
{
    TFrame& frame = Top();
    switch (frame.Kind) {
    case TFrameKind::Skip:
        if (frame.Open > 0) {
            --frame.Open;
            return;
        }
        break;
    case TFrameKind::File:
        if (!(frame.Seen & (1u << FilePages)))
            Fail({}, R(u8"нет поля \"pages\""));
        break;
    case TFrameKind::Pages:
        if (frame.Over)
            Fail({}, R(u8"страниц больше ") + IntToStr(FLimits.Pages) + " (" +
                         IntToStr(frame.Count) + ")");
        if (frame.Count == 0)
            Fail({}, R(u8"в схеме нет ни одной страницы"));
        break;
    case TFrameKind::Element:
        if (!(frame.Seen & (1u << ElementType)))
            Fail(ElementPlace(FStack.size() - 1), R(u8"нет поля \"type\""));
        break;
    case TFrameKind::Vertex:
    case TFrameKind::Param: EndPair(frame); break;
    case TFrameKind::Vertices:
    case TFrameKind::Params:
    case TFrameKind::Nodes: EndList(frame); break;
    case TFrameKind::Node:
        if (frame.Over)
            Fail(ItemPlace(), R(u8"id в узле больше ") + IntToStr(FLimits.NodeIds) + " (" +
                                  IntToStr(frame.Count) + ")");
        frame.Element->FNodes.FList.back().FList.resize(static_cast<size_t>(frame.Count));
        break;
    default: break;
    }
    FStack.pop_back();
}

void TSchematicLoader::ResolveNodes()
{
    // Each name once: the element it names, or none.
    std::vector<const TIdEntry*> named(FRefNames.size(), nullptr);
    for (size_t i = 0; i < FRefNames.size(); ++i) {
        const auto found = FIds.constFind(FRefNames[i]);
        if (found != FIds.constEnd())
            named[i] = &found.value();
    }
    size_t next = 0;
    for (const TPendingNodes& p : FPending) {
        std::vector<Node2>& nodes = p.Element->FNodes.FList;
        for (size_t k = 0; k < nodes.size(); ++k)
            for (const SDEObject2*& attached : nodes[k].FList) {
                const uint32_t name = FRefs[next++];
                const TIdEntry* found = named[name];
                if (found != nullptr && found->Page == p.Page) {
                    attached = found->Element;
                    continue;
                }
                const std::string at =
                    (p.Element->FId.isEmpty()
                         ? p.Path
                         : p.Path + " (id " + SchematicQuote(p.Element->FId) + ")") +
                    R(u8", узел ") + IntToStr(static_cast<int>(k + 1));
                if (found == nullptr)
                    Fail(at, R(u8"нет элемента с id ") + SchematicQuote(FRefNames[name]));
                Fail(at, R(u8"элемент с id ") + SchematicQuote(FRefNames[name]) +
                             R(u8" стоит на другой странице: ") + found->Place);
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
        throw ESDEError(source + ": " + SizeFault(TSchematicLoader::MaxFileSize, file.size()));
    const QByteArray bytes = file.read(TSchematicLoader::MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw ESDEError(Cp1251(u8"Не удаётся прочитать файл схемы ") + name);
    return TSchematicLoader(source).Parse(bytes);
}
