// SPDX-License-Identifier: GPL-3.0-or-later
// The list output of the main window: the printed device list (the report definition and its handlers;
// the engine in gui/report/Report.h lays the pages out, previews and prints them) and, through
// gui/output/DeviceExport.h, the text export command.
#pragma once

#include "core/browser/Columns.h"
#include "core/output/DeviceRowSource.h"
#include "gui/output/DeviceExport.h"
#include "gui/report/Report.h"

#include <QImage>

#include <array>
#include <cstdint>

class TQRListForm : public platform::Report {
public:
    // rows must outlive the report.
    explicit TQRListForm(const chip::DeviceRowSource& rows);

    // Starts every generation: back to the first row, the heading with the catalogue version, and no pages
    // for an empty list.
    void QRListFormBeforePrint(platform::Report* sender, bool& PrintReport);
    // Before each detail band: the next row's texts into the detail labels, or MoreData false at the end.
    // The row count is read at every call, so a generation follows the list as it is while it runs.
    void QRListFormNeedData(platform::Report* sender, bool& MoreData);
    // Passes over rows whose bands are not laid out, as that many QRListFormNeedData calls would.
    long long QRListFormSkipData(platform::Report* sender, long long count);

    // The index of the next row to print.
    int32_t ReportRow = 0;

    platform::ReportBand* PageHeaderBand1;
    platform::ReportImage* QRImage1;
    platform::ReportLabel* QRLabel1;
    platform::ReportBand* ColumnHeaderBand1;
    platform::ReportLabel* QRLabel2;
    platform::ReportLabel* QRLabel3;
    platform::ReportLabel* qrLabel8;
    platform::ReportLabel* QRLabel5;
    platform::ReportLabel* QRLabel7;
    platform::ReportLabel* QRLabel4;
    platform::ReportLabel* QRLabel6;
    platform::ReportBand* DetailBand1;
    platform::ReportLabel* qrlMfr;
    platform::ReportLabel* qrlPart;
    platform::ReportLabel* qrlPackage;
    platform::ReportLabel* qrlDB;
    platform::ReportLabel* qrlConverter;
    platform::ReportLabel* qrlAdapter;
    platform::ReportLabel* qrlLevel;
    platform::ReportBand* PageFooterBand1;
    platform::ReportPageNumber* QRSysData2;

private:
    const chip::DeviceRowSource& rows_;
    // The detail labels in row-text order, one per printed column.
    std::array<platform::ReportLabel*, chip::ReportColumnCount> details_;
};

// The program's report object: created at program start right after the main window, owned by the
// application, alive until the program ends.
extern TQRListForm* QRListForm;

// The heading's emblem: a 32 x 32 picture of a chip in 16 colours.
QImage ReportEmblem();
