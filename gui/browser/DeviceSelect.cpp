// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/browser/DeviceSelect.h"

#include "core/base/FileLookup.h"
#include "core/browser/Columns.h"
#include "core/output/ExportText.h"
#include "gui/browser/DeviceListModel.h"
#include "gui/browser/TextCellDelegate.h"
#include "gui/help/HelpEngine.h"
#include "gui/output/DeviceExport.h"
#include "gui/platform/FileName.h"
#include "gui/platform/Icons.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/Text.h"
#include "gui/splash/Splash.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using platform::FromWin1252;

namespace {
// Design values are pixels at this resolution.
constexpr double DesignDpi = 120.0;

// The height of the design's edit and combo boxes: a platform whose boxes are taller raises the scale.
constexpr int BoxHeight = 24;
// Design pixels kept free between the selected name and the "Adapter:" caption.
constexpr int SelectedNameGap = 4;
// The manufacturer list's width while its splitter is dragged: at least this many pixels, at most half the
// window.
constexpr int MfrListMinWidth = 100;
// Device list rows are the font's height and this many pixels tall.
constexpr int RowPadding = 4;
// The device list's row mark and sort glyphs, in pixels.
constexpr int ListIconSize = 10;

const QString NoSelectedName = QStringLiteral("(none)");
const QString SelectedNameHint = QStringLiteral("Click me; Jump to me.");

// A control's place in the design, by its object name. Controls below the top panel are placed by the
// window's layouts: for them a zero extent is left to the layout and the rest is fixed.
struct DesignRect {
    std::string_view Name;
    int Left, Top, Width, Height;
};

constexpr DesignRect Geometry[] = {
    {"formDeviceSelect", 0, 0, 824, 476}, // the restored window
    {"Panel2", 0, 0, 0, 89},
    {"Label1", 12, 6, 60, 16},
    {"SelectedName", 78, 6, 38, 16},
    {"Label2", 12, 28, 132, 16},
    {"Part", 10, 49, 167, BoxHeight},
    {"sbAndOr", 186, 55, 20, 20},
    {"Label3", 220, 10, 51, 16},
    {"Adapter", 278, 6, 240, BoxHeight},
    {"Label5", 213, 37, 58, 16},
    {"PackageSelect", 278, 33, 240, BoxHeight},
    {"Label4", 225, 64, 46, 16},
    {"DB", 278, 60, 240, BoxHeight},
    {"bbDeviceHelp", 540, 12, 157, 29},
    {"PrnPreview", 540, 53, 93, 29},
    {"sbOutputTxt", 660, 56, 23, 22},
    {"MfrList", 0, 0, 164, 0},
    {"Spliter", 0, 0, 3, 0},
    {"SearchResult", 0, 0, 0, 24},
};

const DesignRect& DesignOf(const QObject* control) {
    const QByteArray name = control->objectName().toLatin1();
    for (const DesignRect& r : Geometry)
        if (r.Name == std::string_view(name.constData(), size_t(name.size()))) return r;
    qFatal("No design geometry for %s", name.constData());
}

int TagOf(const QObject* sender) {
    return sender ? sender->property("Tag").toInt() : 0;
}

// The manufacturer list, which tells when a key moved its current entry. A view also makes an entry current
// by itself when the focus enters it without one (by Tab, or the window coming back to the front), and
// that is no choice of the user.
// The manufacturer's name and the part number as they fit into width: whole when they fit, else the part
// number stays whole behind a shortened manufacturer name, and only a part number too long by itself is
// shortened too. A shortened text ends in "…".
QString FitNameAndPart(const QFontMetrics& metrics, const QString& mfr, const QString& part, int width) {
    const QString whole = mfr + QLatin1Char(' ') + part;
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    const QString tail = QLatin1Char(' ') + part;
    const int room = width - metrics.horizontalAdvance(tail);
    if (room >= metrics.horizontalAdvance(QStringLiteral("\u2026")))
        return metrics.elidedText(mfr, Qt::ElideRight, room) + tail;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

// The thin bar between the manufacturer list and the device list: dragging it sets the list's width,
// from MfrListMinWidth to half the window.
class SplitBar : public QFrame {
public:
    SplitBar(QWidget* list, QWidget* parent) : QFrame(parent), list_(list) {}

    // The width the list may take in a window of windowWidth.
    static int Clamp(int width, int windowWidth) {
        return std::clamp(width, MfrListMinWidth, std::max(MfrListMinWidth, windowWidth / 2));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
        pressX_ = event->globalPosition().x();
        pressWidth_ = list_->width();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return QFrame::mouseMoveEvent(event);
        const int width = pressWidth_ + int(std::lround(event->globalPosition().x() - pressX_));
        list_->setFixedWidth(Clamp(width, window()->width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) dragging_ = false;
        QFrame::mouseReleaseEvent(event);
    }

private:
    QWidget* list_;
    bool dragging_ = false;
    double pressX_ = 0;
    int pressWidth_ = 0;
};

// A button drawn as a link that Enter takes as well as Space.
class LinkButton : public QPushButton {
public:
    explicit LinkButton(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
        setPalette(p);
        setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            animateClick();
        else
            QPushButton::keyPressEvent(event);
    }
};

class KeyedListView : public QListView {
public:
    using QListView::QListView;
    std::function<void()> OnKeyMove;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QPersistentModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (OnKeyMove && currentIndex() != before) OnKeyMove();
    }
};
} // namespace

TformDeviceSelect::TformDeviceSelect(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("formDeviceSelect"));
    BuildControls();
    WireEvents();
    FormCreate();
}

TformDeviceSelect::~TformDeviceSelect() {
    // The views must stop reading the browser before it goes.
    deviceModel_->SetBrowser(nullptr);
    mfrModel_->Clear();
}

void TformDeviceSelect::BuildControls() {
    setWindowTitle(QStringLiteral("Quorvel Device Programmer"));
    BuildTopPanel();
    BuildManufacturerList();
    BuildDeviceList();
    BuildStatusBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel2);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(MfrList);
    row->addWidget(Spliter);
    row->addWidget(DeviceList, 1);
    column->addLayout(row, 1);
    setCentralWidget(central);
    ClosestOffer->setParent(central); // beside the list, over its corner when it shows
    ClosestOffer->hide();

    BuildPopupMenus();

    setTabOrder(Part, Adapter);
    setTabOrder(Adapter, bbDeviceHelp);
    setTabOrder(bbDeviceHelp, DB);
    setTabOrder(DB, PrnPreview);
    setTabOrder(PrnPreview, PackageSelect);
    setTabOrder(PackageSelect, MfrList);
    setTabOrder(MfrList, DeviceList);
    setTabOrder(DeviceList, ClosestSearch); // Shift+Tab from the search box reaches it when it shows
    Part->setFocus();                       // the first control in the tab order starts with the focus

    // The smallest window is the one the design's widths need; set here once, so that a manufacturer list
    // dragged wide does not make the window's least width grow with it (the list keeps to half the window
    // instead).
    setMinimumSize(minimumSizeHint());

    // Restored size, centred; the program start shows the window maximised.
    const DesignRect& window = DesignOf(this);
    resize(Px(window.Width), Px(window.Height));
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

int TformDeviceSelect::Px(int design) const {
    return int(std::lround(design * scale_));
}

void TformDeviceSelect::Place(QWidget* control) const {
    const DesignRect& r = DesignOf(control);
    control->setGeometry(Px(r.Left), Px(r.Top), Px(r.Width), Px(r.Height));
}

double TformDeviceSelect::DesignScale() const {
    // The screen's resolution, raised when the platform's font needs taller boxes or wider captions than
    // the design font did.
    double scale = logicalDpiY() / DesignDpi;
    scale = std::max(scale, Adapter->sizeHint().height() / double(BoxHeight));
    for (const QLabel* caption : {Label1, Label2, Label3, Label4, Label5})
        scale = std::max(scale, caption->sizeHint().width() / double(DesignOf(caption).Width));
    return scale;
}

void TformDeviceSelect::BuildTopPanel() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, Panel2);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Selected: "));
    SelectedName = label("SelectedName", NoSelectedName);
    SelectedName->setCursor(Qt::PointingHandCursor);
    SelectedName->setToolTip(SelectedNameHint);
    Label2 = label("Label2", QStringLiteral("Device Name &Search:"));
    Label3 = label("Label3", QStringLiteral("&Adapter:"));
    Label5 = label("Label5", QStringLiteral("Package:"));
    // Shows its access key but has no control to focus.
    Label4 = label("Label4", QStringLiteral("<u>D</u>B/SB:"));
    Label4->setTextFormat(Qt::RichText);

    Part = new QLineEdit(Panel2);
    Part->setObjectName(QStringLiteral("Part"));
    Part->setToolTip(QStringLiteral("Input the vender or part number to search."));
    Label2->setBuddy(Part);

    sbAndOr = new QToolButton(Panel2);
    sbAndOr->setObjectName(QStringLiteral("sbAndOr"));
    sbAndOr->setText(QStringLiteral("..."));
    sbAndOr->setFocusPolicy(Qt::NoFocus);
    QFont bold = sbAndOr->font();
    bold.setBold(true);
    sbAndOr->setFont(bold);

    auto combo = [this](const char* name, int tag) {
        auto* c = new QComboBox(Panel2);
        c->setObjectName(QLatin1String(name));
        c->setProperty("Tag", tag);
        c->setEditable(false);
        return c;
    };
    Adapter = combo("Adapter", chip::TagAdapter);
    Adapter->setToolTip(QStringLiteral("Right click me to use the default hardware configuration."));
    Label3->setBuddy(Adapter);
    PackageSelect = combo("PackageSelect", chip::TagPackageSelect);
    DB = combo("DB", chip::TagDB);
    DB->setToolTip(QStringLiteral("Daughter/Socket Board"));

    bbDeviceHelp = new QPushButton(platform::HelpGlyph(), QStringLiteral("&Device Help"), Panel2);
    bbDeviceHelp->setObjectName(QStringLiteral("bbDeviceHelp"));
    bbDeviceHelp->setEnabled(false);
    PrnPreview = new QPushButton(platform::PrinterGlyph(), QStringLiteral("Preview..."), Panel2);
    PrnPreview->setObjectName(QStringLiteral("PrnPreview"));
    sbOutputTxt = new QToolButton(Panel2);
    sbOutputTxt->setObjectName(QStringLiteral("sbOutputTxt"));
    sbOutputTxt->setIcon(platform::TextPageGlyph());
    sbOutputTxt->setFocusPolicy(Qt::NoFocus);
    sbOutputTxt->setToolTip(QStringLiteral("Output Device List to Text File..."));
    sbOutputTxt->setEnabled(false);

    // Every later size follows from the scale, which the controls made so far decide.
    scale_ = DesignScale();
    for (QWidget* control : Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        Place(control);
    for (QLabel* l : {Label3, Label5, Label4})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* l : {Label1, Label2})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel2->setFixedHeight(Px(DesignOf(Panel2).Height));
    // The name lines up with "Selected: " and may grow up to the "Adapter:" caption, never over it; a
    // longer name is shortened (ShowSelectedName).
    SelectedName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SelectedName->setGeometry(SelectedName->x(), Label1->y(), SelectedName->width(), Label1->height());
    SelectedName->setMaximumWidth(Label3->x() - SelectedName->x() - Px(SelectedNameGap));
    ShowSelectedName(nullptr);
}

void TformDeviceSelect::ShowSelectedName(const chip::DeviceRef* entry) {
    if (!entry) {
        SelectedName->setText(NoSelectedName);
        SelectedName->setAccessibleName(NoSelectedName);
        SelectedName->setToolTip(SelectedNameHint);
    } else {
        const QString mfr = FromWin1252(catalogue_.Manufacturer(entry->Mfr).Name());
        const QString part = FromWin1252(catalogue_.PartName(entry->Device));
        const QString whole = mfr + QLatin1Char(' ') + part;
        SelectedName->setText(FitNameAndPart(SelectedName->fontMetrics(), mfr, part,
                                             SelectedName->maximumWidth() - 2 * SelectedName->margin()));
        SelectedName->setAccessibleName(whole);
        SelectedName->setToolTip(SelectedNameHint + QLatin1Char('\n') + whole);
    }
    SelectedName->adjustSize();
}

void TformDeviceSelect::BuildManufacturerList() {
    MfrList = new KeyedListView(this);
    MfrList->setObjectName(QStringLiteral("MfrList"));
    MfrList->setFixedWidth(Px(DesignOf(MfrList).Width));
    MfrList->setUniformItemSizes(true);
    MfrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mfrModel_ = new ManufacturerListModel(this);
    MfrList->setModel(mfrModel_);
    MfrList->setItemDelegate(new TextCellDelegate(MfrList));

    Spliter = new SplitBar(MfrList, this);
    Spliter->setObjectName(QStringLiteral("Spliter"));
    // At least a pixel, however small the scale, so that it can be grabbed.
    Spliter->setFixedWidth(std::max(1, Px(DesignOf(Spliter).Width)));
    Spliter->setCursor(Qt::SplitHCursor);
}

void TformDeviceSelect::BuildDeviceList() {
    DeviceList = new QTableView(this);
    DeviceList->setObjectName(QStringLiteral("DeviceList"));
    deviceModel_ = new DeviceListModel(this);
    DeviceList->setModel(deviceModel_);
    DeviceList->setItemDelegate(new TextCellDelegate(DeviceList));
    DeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    DeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DeviceList->setSortingEnabled(false);
    DeviceList->setShowGrid(false);
    DeviceList->setWordWrap(false);
    DeviceList->setTabKeyNavigation(false);
    DeviceList->setCornerButtonEnabled(false);
    DeviceList->setIconSize(QSize(ListIconSize, ListIconSize));
    DeviceList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A million rows stay cheap only while no row is measured: fixed heights, fixed sections.
    QHeaderView* rows = DeviceList->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(DeviceList->fontMetrics().height() + RowPadding);
    QHeaderView* columns = DeviceList->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    // Each column starts at its design width and can be dragged wider or narrower; the last one takes
    // whatever room is left up to the list's right edge.
    columns->setStretchLastSection(true);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const chip::ColumnInfo& c : chip::ColumnTable)
        columns->resizeSection(c.Id, Px(c.ListWidth));
    // The offer of a closer search, over the empty list's top left corner. It lies above the list rather
    // than inside its viewport: an item view tells screen readers of its cells only, never of the widgets
    // in its viewport, so a button there would not exist for them.
    ClosestOffer = new QWidget(this);
    ClosestOffer->setObjectName(QStringLiteral("ClosestOffer"));
    auto* offer = new QHBoxLayout(ClosestOffer);
    offer->setContentsMargins(Px(6), Px(4), Px(6), Px(4));
    ClosestWords = new QLabel(ClosestOffer);
    ClosestWords->setObjectName(QStringLiteral("ClosestWords"));
    ClosestSearch = new LinkButton(ClosestOffer);
    ClosestSearch->setObjectName(QStringLiteral("ClosestSearch"));
    offer->addWidget(ClosestWords);
    offer->addWidget(ClosestSearch);
    offer->addStretch();
    ClosestOffer->hide();
    // The selection stays visible when the list loses the focus.
    QPalette palette = DeviceList->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    DeviceList->setPalette(palette);
}

void TformDeviceSelect::BuildStatusBar() {
    SearchResult = new QStatusBar(this);
    SearchResult->setObjectName(QStringLiteral("SearchResult"));
    SearchResult->setFixedHeight(Px(DesignOf(SearchResult).Height));
    statusLabel_ = new QLabel(SearchResult);
    SearchResult->addWidget(statusLabel_, 1);
    setStatusBar(SearchResult);
}

void TformDeviceSelect::BuildPopupMenus() {
    Popup = new QMenu(this);
    Popup->setObjectName(QStringLiteral("Popup"));
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    fillVender = item(Popup, "fillVender", QStringLiteral("Assign mft  to Device Name Search"));
    fillPartNumber =
        item(Popup, "fillPartNumber", QStringLiteral("Assign Part Number to Device Name Search"));
    fillPackage = item(Popup, "fillPackage", QStringLiteral("Assign Package to Package Name Search"));
    fillDB = item(Popup, "fillDB", QStringLiteral("Assign hh to &Daughter/Socket Board filter"));
    fillAdapter = item(Popup, "fillAdapter", QStringLiteral("Assign xxx to &Adapter filter"));
    fillAll = item(Popup, "fillAll", QStringLiteral("&Fill all filters"));
    N1 = Popup->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mOutputTxt = item(Popup, "mOutputTxt", QStringLiteral("Output Device List to Text File..."));
    mOutputTxt->setEnabled(false);
    mDeviceHelp = item(Popup, "mDeviceHelp", QStringLiteral("Device Help"));
    mDeviceHelp->setEnabled(false);

    popAndOr = new QMenu(this);
    popAndOr->setObjectName(QStringLiteral("popAndOr"));
    mAnd = item(popAndOr, "mAnd", QStringLiteral("And method to filter the input text"));
    mOr = item(popAndOr, "mOr", QStringLiteral("Or method to filter the input text"));
    andOrGroup_ = new QActionGroup(this);
    andOrGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {mAnd, mOr}) {
        a->setCheckable(true);
        andOrGroup_->addAction(a);
    }
    mAnd->setChecked(true);
    andOrChecked_ = mAnd;
    Part->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TformDeviceSelect::WireEvents() {
    for (QComboBox* box : {Adapter, DB, PackageSelect}) {
        // activated: only a choice of the user, never a selection set by the program.
        connect(box, &QComboBox::activated, this, [this, box] { AdapterChange(box); });
    }
    connect(Part, &QLineEdit::textChanged, this, [this] { FilterChange(Part); });
    connect(Part, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popAndOr->popup(Part->mapToGlobal(at)); });
    connect(sbAndOr, &QToolButton::clicked, this, [this] { sbAndOrClick(); });
    for (QAction* a : {mAnd, mOr})
        connect(a, &QAction::triggered, this, [this, a] { mAndOrClick(a); });
    connect(MfrList, &QAbstractItemView::clicked, this, [this] { MfrListClick(); });
    // Moving through the list with the keyboard jumps as a click does.
    static_cast<KeyedListView*>(MfrList)->OnKeyMove = [this] { MfrListClick(); };
    connect(DeviceList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { DeviceListColumnClick(c); });
    ConnectDeviceListChange();
    connect(DeviceList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupPopup();
        Popup->popup(DeviceList->viewport()->mapToGlobal(at));
    });
    Label1->installEventFilter(this);
    DeviceList->installEventFilter(this);
    MfrList->installEventFilter(this);
    SelectedName->installEventFilter(this);
    connect(fillVender, &QAction::triggered, this, [this] { fillVenderClick(); });
    connect(fillPartNumber, &QAction::triggered, this, [this] { fillPartNumberClick(); });
    connect(fillPackage, &QAction::triggered, this, [this] { fillPackageClick(); });
    connect(fillDB, &QAction::triggered, this, [this] { fillDBClick(); });
    connect(fillAdapter, &QAction::triggered, this, [this] { fillAdapterClick(); });
    connect(fillAll, &QAction::triggered, this, [this] { fillAllClick(); });
    connect(mOutputTxt, &QAction::triggered, this, [this] { sbOutputTxtClick(); });
    connect(sbOutputTxt, &QToolButton::clicked, this, [this] { sbOutputTxtClick(); });
    connect(mDeviceHelp, &QAction::triggered, this, [this] { bbDeviceHelpClick(); });
    connect(bbDeviceHelp, &QPushButton::clicked, this, [this] { bbDeviceHelpClick(); });
    connect(PrnPreview, &QPushButton::clicked, this, [this] { PrnPreviewClick(); });
    connect(ClosestSearch, &QPushButton::clicked, this, [this] { TakeClosestSearch(); });
    deviceModel_->OnRowError = [this](const std::string& message) { ReportRowError(message); };
}

void TformDeviceSelect::ConnectDeviceListChange() {
    listChange_ = connect(DeviceList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                          [this] { DeviceListChange(); });
}

void TformDeviceSelect::SetProgramFolder(const QString& folder) {
    // On Windows a folder may be given with \ or /; elsewhere \ is a character of a name.
    const QString given = QDir::fromNativeSeparators(folder);
    ProgramFolder = given.endsWith(QLatin1Char('/')) ? given : given + QLatin1Char('/');
    // Found like the files in it: a folder copied from a programmer's own software may say BIN or Bin.
    DataFolder = platform::FromCoreName(chip::FindFileInFolder(platform::ToCoreName(ProgramFolder), "bin")) +
                 QLatin1Char('/');
}

QString TformDeviceSelect::StatusText() const {
    return statusLabel_->text();
}

void TformDeviceSelect::SetStatusText(const QString& text) {
    statusLabel_->setText(text);
}

// --- lifecycle ---------------------------------------------------------------------------------------

void TformDeviceSelect::FormCreate() {
    SelectionShown = false;
    LastSelectedIndex = -1;
    FirstShow = true;
    SetProgramFolder(QCoreApplication::applicationDirPath());
    // The sort state starts with every direction at -1 when the browser is made (chip::SortState).
}

void TformDeviceSelect::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous()) FormShow();
}

void TformDeviceSelect::FormShow() {
    if (FirstShow) {
        FirstShow = false;
        HelpFile = ProgramFolder + QStringLiteral("Device.hlp");
        {
            // Its result is not examined: the window goes on with whatever was loaded.
            TformSplash splash(catalogue_, platform::ToCoreName(DataFolder));
            splash.exec();
        }
        setWindowTitle(QStringLiteral("Quorvel Device Programmer Ver ") +
                       FromWin1252(catalogue_.VersionText()));
        browser_ = std::make_unique<chip::DeviceBrowser>(catalogue_);
        deviceModel_->SetBrowser(browser_.get());
        // A catalogue that could not be read would otherwise look like an empty one.
        if (!catalogue_.FileError.empty()) ShowErrorLater(platform::FromCoreName(catalogue_.FileError));
    }
    FillFilterBoxes();
    FirstPaint = true;
    update();
}

void TformDeviceSelect::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    FormPaint();
}

void TformDeviceSelect::FormPaint() {
    if (!FirstPaint) return;
    FirstPaint = false;
    BuildCandidates();
    FilterChange(this);
    // Once the list is painted, the sorts' per-load ranks are built meanwhile, so that header clicks find
    // them; started within this paint, the thread would take its first memory while the rows are drawn.
    QTimer::singleShot(0, this, [this] {
        if (browser_) browser_->PrepareSorts();
    });
}

void TformDeviceSelect::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A list dragged wide in a large window keeps to half of a smaller one.
    if (MfrList->width() > width() / 2) MfrList->setFixedWidth(SplitBar::Clamp(MfrList->width(), width()));
}

void TformDeviceSelect::closeEvent(QCloseEvent* event) {
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TformDeviceSelect::FormCloseQuery(bool& CanClose) {
    if (platform::MessageDlg(QStringLiteral("Quit this program?"), platform::MsgType::Confirmation,
                             platform::Buttons::OkCancel, this) != platform::mrOk)
        CanClose = false;
}

void TformDeviceSelect::FormClose() {
    disconnect(listChange_);
    deviceModel_->BeginUpdate();
    deviceModel_->SetItemCount(0);
    deviceModel_->EndUpdate();
    ConnectDeviceListChange();
    mfrModel_->Clear();
}

// --- hardware filters and search ---------------------------------------------------------------------

chip::FilterPositions TformDeviceSelect::Positions() const {
    return {Adapter->currentIndex(), DB->currentIndex(), PackageSelect->currentIndex()};
}

void TformDeviceSelect::SetPositions(const chip::FilterPositions& positions) {
    Adapter->setCurrentIndex(positions.Adapter);
    DB->setCurrentIndex(positions.DB);
    PackageSelect->setCurrentIndex(positions.PackageSelect);
}

bool TformDeviceSelect::OnLastItem(const QComboBox* box) {
    return box->currentIndex() >= 0 && box->currentIndex() == box->count() - 1;
}

void TformDeviceSelect::FillFilterBoxes() {
    const std::pair<QComboBox*, chip::FilterTag> boxes[] = {
        {Adapter, chip::TagAdapter}, {DB, chip::TagDB}, {PackageSelect, chip::TagPackageSelect}};
    for (auto [box, tag] : boxes) {
        QStringList items;
        for (std::string_view name : chip::FilterBoxItems(catalogue_, tag))
            items << FromWin1252(name);
        box->clear();
        box->addItems(items);
    }
    SetPositions(chip::AllPositions(catalogue_));
}

void TformDeviceSelect::BuildCandidates() {
    if (browser_) browser_->BuildCandidates(Positions());
}

void TformDeviceSelect::AdapterChange(QObject* Sender) {
    SetPositions(chip::Cascade(catalogue_, TagOf(Sender), Positions()));
    BuildCandidates();
    FilterChange(Sender);
}

void TformDeviceSelect::FilterChange(QObject* Sender) {
    if (!browser_) return;
    if (TagOf(Sender) == chip::TagAdapter) DB->setCurrentIndex(chip::AllPositions(catalogue_).DB);
    LastSelectedIndex = -1;
    SetStatusText(QStringLiteral("Working..."));
    PrnPreview->setEnabled(false);
    deviceModel_->BeginUpdate();
    const bool OrMode = mOr->isChecked();
    const std::string text = chip::SearchTextFromUtf8(Part->text().toStdString());
    browser_->RunNameSearch(text, OrMode);
    mfrModel_->Refresh(browser_.get());
    DeviceList->selectionModel()->clearSelection();
    deviceModel_->SetItemCount(int(browser_->RowCount()));
    const bool any = browser_->RowCount() > 0;
    mOutputTxt->setEnabled(any);
    sbOutputTxt->setEnabled(any);
    deviceModel_->EndUpdate();
    // A reset leaves the views' layout to a timer, which runs after the next paint and paints every
    // visible row a second time: laid out now, each keystroke paints the lists once.
    MfrList->doItemsLayout();
    DeviceList->doItemsLayout();
    // A new list starts at its first rows, in both lists (a reset keeps the old scroll positions).
    MfrList->scrollToTop();
    DeviceList->scrollToTop();
    PrnPreview->setEnabled(any);
    SetStatusText(QString::fromStdString(browser_->Status()));
    OfferClosestSearch(text, OrMode);
}

void TformDeviceSelect::OfferClosestSearch(const std::string& text, bool orMode) {
    const std::optional<chip::ClosestSearch> closest =
        browser_ && browser_->RowCount() == 0 ? browser_->Closest(text, orMode) : std::nullopt;
    if (!closest) {
        ClosestOffer->hide();
        closestText_.clear();
        return;
    }
    // No part number contains "W1", "W2" or "W3". Search "P1 P2 P3" (N parts)
    QString words;
    for (size_t i = 0; i < closest->Replaced.size(); ++i) {
        if (i > 0) words += i + 1 == closest->Replaced.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        words += QLatin1Char('"') +
                 QString::fromStdString(chip::SearchTextToUtf8(closest->Replaced[i].Word)) + QLatin1Char('"');
    }
    closestText_ = QString::fromStdString(chip::SearchTextToUtf8(closest->Text));
    const size_t parts = closest->PartCount();
    ClosestWords->setText(QStringLiteral("No part number contains %1.").arg(words));
    ClosestSearch->setText(QStringLiteral("Search \"%1\" (%2 %3)")
                               .arg(closestText_)
                               .arg(parts)
                               .arg(parts == 1 ? QStringLiteral("part") : QStringLiteral("parts")));
    ClosestSearch->setAccessibleName(ClosestSearch->text());
    ClosestOffer->adjustSize();
    PlaceClosestOffer();
    ClosestOffer->show();
    ClosestOffer->raise();
}

void TformDeviceSelect::PlaceClosestOffer() {
    ClosestOffer->move(DeviceList->viewport()->mapTo(DeviceList->parentWidget(), QPoint(0, 0)));
}

void TformDeviceSelect::TakeClosestSearch() {
    if (closestText_.isEmpty()) return;
    const QString text = closestText_;
    Part->setFocus();
    Part->setText(text); // the search runs as for any change of the text
}

void TformDeviceSelect::mAndOrClick(QAction* Sender) {
    // The group keeps a checked item checked; what matters is whether it already was.
    if (Sender == andOrChecked_) return;
    andOrChecked_ = Sender;
    Sender->setChecked(true);
    const QString text = Part->text();
    if (!text.isEmpty() && text.contains(QLatin1Char(' '))) FilterChange(Sender);
}

void TformDeviceSelect::sbAndOrClick() {
    const QPoint at(sbAndOr->x() - 64, sbAndOr->y() + 16);
    popAndOr->popup(Panel2->mapToGlobal(at));
}

// --- device list -------------------------------------------------------------------------------------

void TformDeviceSelect::DeviceListColumnClick(int column) {
    if (!browser_ || column < 0 || column >= chip::ColumnCount) return;
    const std::optional<chip::DeviceRef> selected = SelectedEntry();
    const chip::ColumnClickResult result = browser_->ColumnClick(column, OnLastItem(Adapter), OnLastItem(DB));
    for (int c = 0; c < chip::ColumnCount; ++c)
        deviceModel_->SetHeaderImage(c, c == column ? result.Glyph : -1);
    if (!result.Sorted) return;
    deviceModel_->RowsReordered();
    // The selected device stays selected wherever the sort put it, so that the label, Device Help, the
    // popup and the assign commands keep naming and acting on one device.
    if (!selected) return;
    const QModelIndex target = deviceModel_->index(int(browser_->RowOf(*selected)), 0);
    DeviceList->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    DeviceList->scrollTo(target, QAbstractItemView::EnsureVisible);
}

void TformDeviceSelect::MfrListClick() {
    if (!browser_) return;
    const QModelIndex chosen = MfrList->currentIndex();
    if (!chosen.isValid() || size_t(chosen.row()) >= browser_->Found.MfrList.size()) return;
    const long row = browser_->FindManufacturerRow(browser_->Found.MfrList[size_t(chosen.row())]);
    if (row < 0 || row >= deviceModel_->ItemCount()) return;
    const int n = deviceModel_->ItemCount();
    if (n - 1 > row + 16)
        DeviceList->scrollTo(deviceModel_->index(n - 1, 0), QAbstractItemView::EnsureVisible);
    const QModelIndex target = deviceModel_->index(int(row), 0);
    DeviceList->scrollTo(target, QAbstractItemView::EnsureVisible);
    DeviceList->selectionModel()->select(target,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// --- selection and assign commands -------------------------------------------------------------------

int TformDeviceSelect::SelectedRow() const {
    const QModelIndexList rows = DeviceList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::optional<chip::DeviceRef> TformDeviceSelect::SelectedEntry() const {
    const int k = SelectedRow();
    if (!browser_ || k < 0 || size_t(k) >= browser_->RowCount()) return std::nullopt;
    return browser_->Found.FoundList[size_t(k)];
}

void TformDeviceSelect::DeviceListChange() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    const std::initializer_list<QAction*> assignItems = {fillVender,  fillPartNumber, fillAdapter,
                                                         fillPackage, fillDB,         fillAll};
    if (entry) {
        const int k = SelectedRow();
        if (k == LastSelectedIndex) return;
        SelectionShown = true;
        LastSelectedIndex = k;
        for (QAction* a : assignItems)
            a->setEnabled(true);
        const chip::DeviceRecord d = catalogue_.Device(entry->Device);
        bbDeviceHelpContext = d.HelpContext();
        bbDeviceHelp->setEnabled(bbDeviceHelpContext != 0);
        mDeviceHelp->setEnabled(bbDeviceHelpContext != 0);
        ShowSelectedName(&*entry);
    } else if (SelectionShown) {
        SelectionShown = false;
        LastSelectedIndex = -1;
        bbDeviceHelp->setEnabled(false);
        mDeviceHelp->setEnabled(false);
        for (QAction* a : assignItems)
            a->setEnabled(false);
        ShowSelectedName(nullptr);
    }
}

void TformDeviceSelect::SelectedNameClick() {
    const int k = SelectedRow();
    if (k >= 0) DeviceList->scrollTo(deviceModel_->index(k, 0), QAbstractItemView::EnsureVisible);
}

bool TformDeviceSelect::eventFilter(QObject* watched, QEvent* event) {
    // The offer of a closer search follows the list's corner when the splitter or the window moves it.
    if (watched == DeviceList && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        ClosestOffer->isVisible())
        PlaceClosestOffer();
    if ((watched == DeviceList || watched == MfrList) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelection(watched);
        return true;
    }
    if ((watched == Label1 || watched == SelectedName) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        SelectedNameClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TformDeviceSelect::CopySelection(QObject* list) {
    QString text;
    if (list == DeviceList) {
        if (const int k = SelectedRow(); k >= 0)
            text = FromWin1252(chip::ExportRowLine(deviceModel_->DeviceListData(size_t(k))));
    } else if (const QModelIndex chosen = MfrList->currentIndex(); chosen.isValid()) {
        text = chosen.data().toString();
    }
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TformDeviceSelect::PopupPopup() {
    const int k = SelectedRow();
    if (k < 0) return;
    const chip::DeviceRow row = deviceModel_->DeviceListData(size_t(k));
    const chip::DeviceRecord d = catalogue_.Device(row.Device);
    const std::string_view firstPackage =
        d.PackageCount() > 0 ? catalogue_.PackageNameById(d.PackageId(0)) : std::string_view();
    auto caption = [](std::string_view value, const char* tail) {
        return QStringLiteral("Assign \"") + FromWin1252(value) + QLatin1Char('"') + QLatin1String(tail);
    };
    fillVender->setText(caption(row.Text[chip::ColManufacturer], " to Device Name Search"));
    fillPartNumber->setText(caption(row.Text[chip::ColPartNumber], " to Device Name Search"));
    fillAdapter->setText(caption(row.Text[chip::ColAdapter], " to &Adapter filter"));
    fillPackage->setText(caption(firstPackage, " to &Package filter"));
    fillDB->setText(caption(row.Text[chip::ColBoard], " to &Daughter/Socket Board filter"));
}

void TformDeviceSelect::fillVenderClick() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    Part->setText(FromWin1252(catalogue_.Manufacturer(entry->Mfr).Name()));
    FilterChange(fillVender);
}

void TformDeviceSelect::fillPartNumberClick() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    Part->setText(FromWin1252(catalogue_.PartName(entry->Device)));
    FilterChange(fillPartNumber);
}

QString TformDeviceSelect::NameAndPart(const chip::DeviceRef& entry) const {
    return FromWin1252(catalogue_.Manufacturer(entry.Mfr).Name()) + QLatin1Char(' ') +
           FromWin1252(catalogue_.PartName(entry.Device));
}

void TformDeviceSelect::AssignAdapterAndBoard(const chip::DeviceRef& entry, bool board) {
    const chip::DeviceRecord d = catalogue_.Device(entry.Device);
    Adapter->setCurrentIndex(catalogue_.AdapterIndexOf(d.AdapterId()));
    if (board) DB->setCurrentIndex(catalogue_.BoardIndexOf(d.AdapterId(), d.BoardId()));
}

void TformDeviceSelect::fillAdapterClick() {
    if (!OnLastItem(Adapter)) return;
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    AssignAdapterAndBoard(*entry, false);
    BuildCandidates();
    FilterChange(fillAdapter);
}

void TformDeviceSelect::fillDBClick() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    AssignAdapterAndBoard(*entry, true);
    BuildCandidates();
    FilterChange(fillDB);
}

void TformDeviceSelect::fillAllClick() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    AssignAdapterAndBoard(*entry, true);
    Part->setText(NameAndPart(*entry));
    BuildCandidates();
    FilterChange(fillAll);
}

void TformDeviceSelect::fillPackageClick() {
    const std::optional<chip::DeviceRef> entry = SelectedEntry();
    if (!entry) return;
    // A device without packages names none, and the package box keeps its choice.
    if (catalogue_.Device(entry->Device).PackageCount() > 0)
        PackageSelect->setCurrentIndex(catalogue_.PackageIndexOf(entry->Device));
    BuildCandidates();
    FilterChange(fillPackage);
}

void TformDeviceSelect::bbDeviceHelpClick() {
    platform::HelpEngine& engine = platform::CurrentHelpEngine();
    if (bbDeviceHelpContext != 0) {
        engine.ShowContext(HelpFile, uint32_t(bbDeviceHelpContext), this);
    } else {
        engine.ShowKeywordSearch(HelpFile, this);
    }
}

void TformDeviceSelect::ReportRowError(const std::string& message) {
    // Rows are drawn again on every repaint; the user hears of the fault once and the program goes on.
    if (rowErrorReported_) return;
    rowErrorReported_ = true;
    ShowErrorLater(FromWin1252(message));
}

void TformDeviceSelect::ShowErrorLater(const QString& text) {
    // Once the event at hand (a show, a repaint) is over, so that the box does not run inside it.
    QTimer::singleShot(0, this, [this, text] {
        platform::MessageDlg(text, platform::MsgType::Error, platform::Buttons::Ok, this);
    });
}

// --- output ------------------------------------------------------------------------------------------

void TformDeviceSelect::sbOutputTxtClick() {
    // The shown rows are the found list, in its present order.
    if (browser_) ExportDeviceList(this, catalogue_, browser_->Found.FoundList);
}

size_t TformDeviceSelect::RowCount() const {
    return size_t(deviceModel_->ItemCount());
}

chip::DeviceRow TformDeviceSelect::Row(size_t i) const {
    return deviceModel_->DeviceListData(i);
}

std::string_view TformDeviceSelect::VersionText() const {
    return catalogue_.VersionText();
}

void TformDeviceSelect::PrnPreviewClick() {
    if (PreviewHandler) PreviewHandler();
}
