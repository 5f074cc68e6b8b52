#include "outside/qordialogs/DialogParts.h"
#include "outside/qordialogs/QorDialogsLibrary.h"

#include "platform/Cp1251.h"
#include "platform/DialogLibrary.h"

#include <QSettings>

#include <memory>

namespace {

// A setting or parameter name as one level of a settings key: "/" and "\"
// would nest groups and "%" is the escape, so these three are written as %XX;
// the empty name, which QSettings refuses as a key, is "%".
QString KeyPart(const char* name)
{
    const QString text = CallerText(name);
    if (text.isEmpty())
        return QString::fromLatin1("%");
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%'))
            part += QString::fromLatin1("%25");
        else if (c == QLatin1Char('/'))
            part += QString::fromLatin1("%2F");
        else if (c == QLatin1Char('\\'))
            part += QString::fromLatin1("%5C");
        else
            part += c;
    }
    return part;
}

QString Key(const char* setting, const char* parameter)
{
    return KeyPart(setting) + QLatin1Char('/') + KeyPart(parameter);
}

// The store: $XDG_CONFIG_HOME/qordialogs/settings.ini (~/.config by default).
std::unique_ptr<QSettings> OpenStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1("qordialogs"),
                                       QString::fromLatin1("settings"));
}

}  // namespace

void StoreSetting(const char* setting, const char* parameter, const char* value)
{
    const std::unique_ptr<QSettings> store = OpenStore();
    store->setValue(Key(setting, parameter), CallerText(value));
    store->sync();
}

void ReadSetting(const char* setting, const char* parameter, char* value)
{
    if (value == nullptr)
        return;
    const std::unique_ptr<QSettings> store = OpenStore();
    WriteBounded(value, DialogSettingSize,
                 ToCp1251(store->value(Key(setting, parameter)).toString()));
}
