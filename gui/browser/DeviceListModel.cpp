// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/browser/DeviceListModel.h"

#include "core/browser/Columns.h"
#include "gui/platform/Icons.h"
#include "gui/platform/Text.h"

#include <QGuiApplication>

// The row mark is made once here, with a default palette; header icons, by contrast, are made on
// each request.
DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractTableModel(parent), rowMark_(platform::SmallIconPixmap(platform::IconRowMark, QPalette())) {
    // -1 means no image, so no header column has a decoration until SetHeaderImage gives it one.
    headerImages_.fill(-1);
}

void DeviceListModel::SetBrowser(const chip::DeviceBrowser* browser) {
    beginResetModel();
    DropCachedRow();
    browser_ = browser;
    // The count starts at zero, so no row of the new browser is fetched until SetItemCount sets
    // it.
    itemCount_ = 0;
    endResetModel();
}

void DeviceListModel::BeginUpdate() {
    // Repeated calls do nothing, so exactly one beginResetModel is paired with the endResetModel
    // in EndUpdate.
    if (updating_) return;
    updating_ = true;
    beginResetModel();
    DropCachedRow();
}

void DeviceListModel::SetItemCount(int count) {
    itemCount_ = count;
}

void DeviceListModel::EndUpdate() {
    if (!updating_) return;
    updating_ = false;
    // The cache is dropped again before the reset lets the view read, so no row made before the
    // found list changed is shown.
    DropCachedRow();
    endResetModel();
}

void DeviceListModel::RowsReordered() {
    DropCachedRow();
    // One signal covers the whole grid: with 3 items it runs from (0,0) to (2, ColumnCount-1).
    // With no items there is nothing to refresh, and a row of -1 would give an invalid index.
    if (itemCount_ > 0) emit dataChanged(index(0, 0), index(itemCount_ - 1, chip::ColumnCount - 1));
}

void DeviceListModel::SetHeaderImage(int column, int image) {
    // An unchanged image emits no signal, so the header is not repainted.
    if (headerImages_[size_t(column)] == image) return;
    headerImages_[size_t(column)] = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

chip::DeviceRow DeviceListModel::DeviceListData(size_t i) const {
    if (!browser_ || i >= browser_->RowCount()) return {};
    chip::DeviceRow row = browser_->Row(i);
    // The error is reported each time the row is made, not each time a cell is read.
    if (row.Error && OnRowError) OnRowError(*row.Error);
    return row;
}

const chip::DeviceRow& DeviceListModel::CachedRow(int row) const {
    // For example, a view reading the cells of row 5 makes the row on the first column and reuses
    // it for the rest.
    if (row != cachedRow_) {
        cached_ = DeviceListData(size_t(row));
        cachedRow_ = row;
    }
    return cached_;
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemCount_;
}

int DeviceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : chip::ColumnCount;
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    // Nothing is fetched inside the update bracket, or past the item count the view was given.
    if (updating_ || !index.isValid() || index.row() >= itemCount_) return {};
    switch (role) {
    case Qt::DisplayRole:
        return platform::FromWin1252(CachedRow(index.row()).Text[size_t(index.column())]);
    case Qt::DecorationRole:
        // Every row carries image 0 before its caption.
        if (index.column() == chip::ColManufacturer) return rowMark_;
        return {};
    default:
        return {};
    }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= chip::ColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole:
        return platform::FromWin1252(chip::ColumnTable[size_t(section)].Caption);
    case Qt::DecorationRole: {
        const int image = headerImages_[size_t(section)];
        if (image < 0) return {};
        return platform::SmallIconPixmap(platform::SmallIcon(image), QGuiApplication::palette());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

ManufacturerListModel::ManufacturerListModel(QObject* parent) : QAbstractListModel(parent) {}

void ManufacturerListModel::Refresh(const chip::DeviceBrowser* browser) {
    beginResetModel();
    browser_ = browser;
    // The count is taken now, so the list keeps this length until the next Refresh.
    count_ = browser ? int(browser->Found.MfrList.size()) : 0;
    endResetModel();
}

int ManufacturerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant ManufacturerListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_) return {};
    // browser_ is not null here, because Refresh only sets a nonzero count together with a
    // non-null browser.
    return platform::FromWin1252(browser_->Found.MfrList[size_t(index.row())]);
}
