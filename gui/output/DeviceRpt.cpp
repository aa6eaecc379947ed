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

    PageHeaderBand1 = AddBand(platform::BandKind::PageHeader, 8.47);
    QRImage1 = PageHeaderBand1->AddImage(1.69, 0.42, 7.83, 7.83, ReportEmblem());
    QRLabel1 = PageHeaderBand1->AddLabel(11.85, 2.54);
    QRLabel1->Font = heading;

    ColumnHeaderBand1 = AddBand(platform::BandKind::ColumnHeader, 8.04);
    ColumnHeaderBand1->LineBottom = true;
    auto caption = [&](double left, const char* text) {
        platform::ReportLabel* label = ColumnHeaderBand1->AddLabel(left, 1.27, QString::fromLatin1(text));
        label->Font = heading;
        return label;
    };
    QRLabel2 = caption(5.08, "Manufacturer");
    QRLabel3 = caption(30.06, "Part Number");
    qrLabel8 = caption(54.61, "Package");
    QRLabel5 = ColumnHeaderBand1->AddBox(74.51, 0, 23.92, 6.99, QStringLiteral("Daughter/Socket Board"));
    QRLabel5->Font = Styled(DefaultFont, 8, true);
    QRLabel7 = caption(102.87, "Converter");
    QRLabel4 = caption(145.20, "Adapter");
    QRLabel6 = caption(164.25, "Level");

    DetailBand1 = AddBand(platform::BandKind::Detail, 3.39);
    auto detail = [&](double left) {
        platform::ReportLabel* label = DetailBand1->AddLabel(left, 0);
        label->Height = 3.60;
        return label;
    };
    qrlMfr = detail(5.50);
    qrlPart = detail(30.06);
    qrlPackage = detail(54.61);
    qrlDB = detail(74.93);
    qrlConverter = detail(102.87);
    qrlAdapter = detail(145.20);
    qrlLevel = detail(164.68);
    details_ = {qrlMfr, qrlPart, qrlPackage, qrlDB, qrlConverter, qrlAdapter, qrlLevel};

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
    // Texts 0 to 6: Manufacturer to Level; the Type is printed nowhere.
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
