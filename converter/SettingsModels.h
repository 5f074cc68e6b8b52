#pragma once
// Item models over the conversion settings, for the options window's grids:
// the 18 voltage-class colour rows and the correspondence table. They hold no
// copy: every read goes to the settings, every edit is made there at once.

#include <QAbstractTableModel>

class TConversionSettings;

// Two columns: the class caption (fixed) and the colour text (editable).
class TColorRowsModel : public QAbstractTableModel {
public:
    explicit TColorRowsModel(TConversionSettings& settings, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The settings' texts changed outside the model.
    void Refresh();

private:
    TConversionSettings& FSettings;
};

// Four columns ("Имя типа", "Ориентация", "Масштаб", "Значок") and a row per
// table row, plus the empty last row: the type name, the orientation in
// degrees with the degree sign, the scale, and nothing in the last column
// (the window draws the template there). Follows the table as it grows.
class TOvrenaTableModel : public QAbstractTableModel {
public:
    explicit TOvrenaTableModel(TConversionSettings& settings, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The table grew (rows inserted before the empty last row) or was
    // replaced; the rows shown so far are told changed too.
    void Refresh();

private:
    TConversionSettings& FSettings;
    int FRows = 0;  // table rows shown
};
