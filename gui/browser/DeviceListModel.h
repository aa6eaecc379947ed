// SPDX-License-Identifier: GPL-3.0-or-later
// The models behind the main window's two lists. DeviceListModel is the virtual device list: it holds
// only an item count and builds each row from the found list through the core's row producer when the
// view asks for it. ManufacturerListModel shows the search's manufacturer list as it stands.
#pragma once

#include "core/browser/DeviceBrowser.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <string>

class DeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DeviceListModel(QObject* parent = nullptr);

    // The browser whose found list the rows come from (not owned); null shows no rows.
    void SetBrowser(const chip::DeviceBrowser* browser);

    // The update bracket: no row is fetched between BeginUpdate and EndUpdate, and the item count is set
    // inside it. EndUpdate resets the view, which drops its selection.
    void BeginUpdate();
    void SetItemCount(int count);
    void EndUpdate();
    int ItemCount() const { return itemCount_; }

    // The found list was reordered in place: every row is fetched again; the row count and the selected
    // positions stay.
    void RowsReordered();

    // The header image of a column: a SmallIcons index, -1 for none.
    void SetHeaderImage(int column, int image);
    int HeaderImage(int column) const { return headerImages_[size_t(column)]; }

    // The row producer: row i of the list; an empty row when i is not below the found list's length.
    // A row whose texts could not all be built is handed to OnRowError as well.
    chip::DeviceRow DeviceListData(size_t i) const;
    std::function<void(const std::string& message)> OnRowError;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The row that data() last made: a view asks for each of a row's cells in turn, and the row producer
    // makes all of them at once. Dropped whenever the found list may have changed.
    const chip::DeviceRow& CachedRow(int row) const;
    void DropCachedRow() { cachedRow_ = -1; }

    const chip::DeviceBrowser* browser_ = nullptr;
    int itemCount_ = 0;
    bool updating_ = false;
    std::array<int, chip::ColumnCount> headerImages_;
    mutable int cachedRow_ = -1;
    mutable chip::DeviceRow cached_;
    QVariant rowMark_; // image 0, the same on every row and in every palette
};

class ManufacturerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ManufacturerListModel(QObject* parent = nullptr);

    // Shows the browser's MfrList as it is now (null or cleared: no entries).
    void Refresh(const chip::DeviceBrowser* browser);
    void Clear() { Refresh(nullptr); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const chip::DeviceBrowser* browser_ = nullptr;
    int count_ = 0;
};
