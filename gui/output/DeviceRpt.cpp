// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/output/DeviceRpt.h"

#include "gui/platform/Text.h"

#include <algorithm>

TQRListForm* QRListForm = nullptr;

namespace {

// The emblem, in the 16-colour palette.
const char* const EmblemXpm[] = {
    "32 32 7 1",
    "  c None",
    "# c #000000",
    "+ c #808080",
    ". c #FFFFFF",
    "o c #C0C0C0",
    "r c #800000",
    "y c #FFFF00",
    "                                ",
    "                                ",
    "         +++++    +++++         ",
    "         +#####  ######         ",
    "    ooooo+#############ooooo    ",
    "    +++++++..##########+++++    ",
    "         +#..##########         ",
    "         +#############         ",
    "    ooooo+#############ooooo    ",
    "    +++++++############+++++    ",
    "         +#############         ",
    "         +#############         ",
    "    ooooo+##rrrrrrrr###ooooo    ",
    "    +++++++#rrrrrrrr###+++++    ",
    "         +##rryyyyrr###         ",
    "         +##rryyyyrr###         ",
    "    ooooo+##rryyyyrr###ooooo    ",
    "    +++++++#rryyyyrr###+++++    ",
    "         +##rrrrrryr###         ",
    "         +##rrrrrrry###         ",
    "    ooooo+#############ooooo    ",
    "    +++++++############+++++    ",
    "         +#############         ",
    "         +#############         ",
    "    ooooo+#############ooooo    ",
    "    +++++++############+++++    ",
    "         +#############         ",
    "         +#############         ",
    "    ooooo+#############ooooo    ",
    "    +++++++############+++++    ",
    "                                ",
    "                                ",
};

constexpr size_t VersionBytes = 32;
constexpr double CaptionBoxHeight = 6.99; // millimetres, room for two lines of a boxed caption
// The bands' width: that of the A4 page within its margins, on which the columns were placed. Other paper
// changes where the page ends, never where a column stands (Letter, 5.9 mm wider, leaves room at the right).
constexpr double ListWidth = 190;
// Millimetres kept clear between a detail text and the next column, so that a shortened text never touches
// its neighbour.
constexpr double DetailGap = 1.0;

QFont Styled(QFont font, double points, bool bold) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

QImage ReportEmblem() {
    return QImage(EmblemXpm);
}

TQRListForm::TQRListForm(const chip::DeviceRowSource& rows)
    : platform::Report(QStringLiteral("QUORVEL Device List")), rows_(rows) {
    const QFont heading = Styled(DefaultFont, 10, true);
    BandWidth = ListWidth;

    PageHeaderBand1 = AddBand(platform::BandKind::PageHeader, 8.47);
    QRImage1 = PageHeaderBand1->AddImage(1.69, 0.42, 7.83, 7.83, ReportEmblem());
    QRLabel1 = PageHeaderBand1->AddLabel(11.85, 2.54);
    QRLabel1->Font = heading;

    ColumnHeaderBand1 = AddBand(platform::BandKind::ColumnHeader, 8.04);
    ColumnHeaderBand1->LineBottom = true;
    DetailBand1 = AddBand(platform::BandKind::Detail, 3.39);
    std::array<platform::ReportLabel*, chip::ReportColumnCount> captions;
    for (size_t c = 0; c < chip::ReportColumnCount; ++c) {
        const chip::ColumnInfo& column = chip::ColumnTable[c];
        const QString text = platform::FromWin1252(column.ReportCaption());
        if (column.Report->CaptionBox > 0) {
            // A caption too long for its column, wrapped in two lines of a smaller font.
            captions[c] = ColumnHeaderBand1->AddBox(column.Report->CaptionLeft, 0, column.Report->CaptionBox,
                                                    CaptionBoxHeight, text);
            captions[c]->Font = Styled(DefaultFont, 8, true);
        } else {
            captions[c] = ColumnHeaderBand1->AddLabel(column.Report->CaptionLeft, 1.27, text);
            captions[c]->Font = heading;
        }
        details_[c] = DetailBand1->AddLabel(column.Report->DetailLeft, 0);
        details_[c]->Height = 3.60;
        // A detail text has the room up to the next column, the last one up to the band's edge.
        const double next =
            c + 1 < chip::ReportColumnCount ? chip::ColumnTable[c + 1].Report->DetailLeft : PrintableWidth();
        details_[c]->MaxWidth = next - column.Report->DetailLeft - DetailGap;
    }
    QRLabel2 = captions[chip::ColManufacturer];
    QRLabel3 = captions[chip::ColPartNumber];
    qrLabel8 = captions[chip::ColPackage];
    QRLabel5 = captions[chip::ColBoard];
    QRLabel7 = captions[chip::ColConverter];
    QRLabel4 = captions[chip::ColAdapter];
    QRLabel6 = captions[chip::ColLevel];
    qrlMfr = details_[chip::ColManufacturer];
    qrlPart = details_[chip::ColPartNumber];
    qrlPackage = details_[chip::ColPackage];
    qrlDB = details_[chip::ColBoard];
    qrlConverter = details_[chip::ColConverter];
    qrlAdapter = details_[chip::ColAdapter];
    qrlLevel = details_[chip::ColLevel];

    PageFooterBand1 = AddBand(platform::BandKind::PageFooter, 6.35);
    PageFooterBand1->LineTop = true;
    QRSysData2 = PageFooterBand1->AddPageNumber(2.12, 1.06);
    QRSysData2->Font = Styled(DefaultFont, 8, true);

    OnBeforePrint = [this](platform::Report* sender, bool& printReport) {
        QRListFormBeforePrint(sender, printReport);
    };
    OnNeedData = [this](platform::Report* sender, bool& moreData) { QRListFormNeedData(sender, moreData); };
    OnSkipData = [this](platform::Report* sender, long long count) {
        return QRListFormSkipData(sender, count);
    };
}

void TQRListForm::QRListFormBeforePrint(platform::Report*, bool& PrintReport) {
    ReportRow = 0;
    std::string_view version = rows_.VersionText();
    version = version.substr(0, std::min({version.find('\0'), version.size(), VersionBytes}));
    QRLabel1->Caption = QStringLiteral("QUORVEL Device List Ver ") + platform::FromWin1252(version);
    PrintReport = rows_.RowCount() > 0;
}

void TQRListForm::QRListFormNeedData(platform::Report*, bool& MoreData) {
    const size_t count = rows_.RowCount();
    if (ReportRow < 0 || static_cast<size_t>(ReportRow) >= count) {
        MoreData = false;
        return;
    }
    const chip::DeviceRow row = rows_.Row(static_cast<size_t>(ReportRow));
    // The printed columns are the first ones of the table: row texts and detail labels line up.
    for (size_t i = 0; i < details_.size(); ++i)
        details_[i]->Caption = platform::FromWin1252(row.Text[i]);
    ++ReportRow;
    MoreData = true;
}

long long TQRListForm::QRListFormSkipData(platform::Report*, long long count) {
    const long long rows = static_cast<long long>(rows_.RowCount());
    const long long skipped = std::clamp(rows - ReportRow, 0LL, std::max(0LL, count));
    ReportRow += static_cast<int32_t>(skipped);
    return skipped;
}
