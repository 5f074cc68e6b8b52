/*
 * Presents the colour texts and the correspondence table to Qt views, reading the settings on each
 * request. Both models keep a reference to the settings, which must outlive them. Colour edits are
 * written straight back, while the table model is display-only and keeps the row count last
 * announced to the views. Code that changes the settings directly must call Refresh afterwards so
 * that the views follow.
 */
#include "converter/SettingsModels.h"

#include "converter/ConversionSettings.h"
#include "platform/Cp1251.h"

namespace {

QString Utf8(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }

}  // namespace

TColorRowsModel::TColorRowsModel(TConversionSettings& settings, QObject* parent)
    : QAbstractTableModel(parent)
    , FSettings(settings)
{
}

int TColorRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : VoltageClassCount;
}

int TColorRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TColorRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == 0)
        return Utf8(VoltageClasses[index.row()].Caption);
    return FromCp1251(FSettings.ColorTexts[index.row()]);
}

bool TColorRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole)
        return false;
    // The text is stored without checking that it is a number; one that is no integer raises
    // EConvertError later, when the colour is looked up or the table saved.
    FSettings.ColorTexts[index.row()] = ToCp1251(value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TColorRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TColorRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? Utf8(u8"Класс напряжения") : Utf8(u8"Цвет линии");
}

void TColorRowsModel::Refresh() { emit dataChanged(index(0, 0), index(VoltageClassCount - 1, 1)); }

TOvrenaTableModel::TOvrenaTableModel(TConversionSettings& settings, QObject* parent)
    : QAbstractTableModel(parent)
    , FSettings(settings)
    , FRows(settings.Table.Count())
{
}

int TOvrenaTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRows + 1;
}

int TOvrenaTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TOvrenaTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const TOvrenaRec* row = FSettings.Table.Items(index.row());
    // Between a change of the table and Refresh the two counts can differ. A row past the table
    // has no record and one past FRows is not announced yet, so both show empty, as the last row
    // does.
    if (row == nullptr || index.row() >= FRows)
        return {};
    // Orientation 3 shows as 270 degrees. The product is taken in 64 bits because a row read from
    // a file can hold any 32-bit value.
    switch (index.column()) {
    case 0: return FromCp1251(row->TypeName);
    // The orientation in degrees, then the degree sign.
    case 1: return QString::number(int64_t(row->Orientation) * 90) + QChar(0x00B0);
    case 2: return QString::number(row->Scale);
    default: return QString();
    }
}

QVariant TOvrenaTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return Utf8(u8"Имя типа");
    case 1: return Utf8(u8"Ориентация");
    case 2: return Utf8(u8"Масштаб");
    default: return Utf8(u8"Значок");
    }
}

void TOvrenaTableModel::Refresh()
{
    const int count = FSettings.Table.Count();
    // With 3 rows shown and 5 in the table, rows 3 and 4 are inserted and the empty row moves from
    // 3 to 5. FRows changes between the begin and end calls, as Qt requires.
    if (count > FRows) {
        beginInsertRows(QModelIndex(), FRows, count - 1);
        FRows = count;
        endInsertRows();
    } else if (count < FRows) {
        beginResetModel();
        FRows = count;
        endResetModel();
    }
    // Needed even when the count is unchanged, as a replaced table can have equally many rows with
    // other contents.
    if (FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, 3));
}
