// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the filter boxes and the search box on the top panel, the manufacturer list, the
// virtual device list and the status bar. The handlers read their controls, call the browser core and
// show what it returns.
#pragma once

#include "core/browser/DeviceBrowser.h"
#include "core/catalogue/ChipBinThr.h"
#include "core/output/DeviceRowSource.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class DeviceListModel;
class ManufacturerListModel;
class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;

// It is also the row source of the printed list: the rows of DeviceList as they are shown.
class TformDeviceSelect : public QMainWindow, public chip::DeviceRowSource {
    Q_OBJECT
public:
    explicit TformDeviceSelect(QWidget* parent = nullptr);
    ~TformDeviceSelect() override;

    // Points the window at another program folder (the command line's FOLDER, tests); call before the
    // first show. The catalogue is read from its bin/ folder and help topics from its Device.hlp, each
    // name found in any letter case when the exact one is missing.
    void SetProgramFolder(const QString& folder);

    // --- controls (named as in the form) ------------------------------------------------------------
    QWidget* Panel2;
    QLabel* Label1;
    QLabel* SelectedName;
    QLabel* Label2;
    QLineEdit* Part;
    QToolButton* sbAndOr;
    QLabel* Label3;
    QComboBox* Adapter;
    QLabel* Label5;
    QComboBox* PackageSelect;
    QLabel* Label4;
    QComboBox* DB;
    QPushButton* bbDeviceHelp;
    QPushButton* PrnPreview;
    QToolButton* sbOutputTxt;
    QListView* MfrList;
    QFrame* Spliter;
    QTableView* DeviceList;
    QStatusBar* SearchResult;

    QMenu* Popup;
    QAction* fillVender;
    QAction* fillPartNumber;
    QAction* fillPackage;
    QAction* fillDB;
    QAction* fillAdapter;
    QAction* fillAll;
    QAction* N1;
    QAction* mOutputTxt;
    QAction* mDeviceHelp;
    QMenu* popAndOr;
    QAction* mAnd;
    QAction* mOr;

    DeviceListModel* DeviceListItems() const { return deviceModel_; }

    // The line the empty list shows when a search finds no part but a closer search would: a sentence
    // naming the words no part number holds, and a link-style button that takes the closer search.
    QWidget* ClosestOffer;
    QLabel* ClosestWords;
    QPushButton* ClosestSearch;
    QString StatusText() const;

    // --- state ---------------------------------------------------------------------------------------
    QString ProgramFolder; // with its trailing separator
    QString DataFolder;    // ProgramFolder + "bin/"
    QString HelpFile;      // ProgramFolder + "Device.hlp", set at the first show
    bool FirstShow = true;
    bool FirstPaint = false;
    bool SelectionShown = false;
    int LastSelectedIndex = -1;
    int bbDeviceHelpContext = 0; // the help context bbDeviceHelp carries

    chip::Catalogue& Catalogue() { return catalogue_; }
    // Absent until the first show has loaded the catalogue.
    chip::DeviceBrowser* Browser() const { return browser_.get(); }

    // Runs the print preview of the shown list; set by the program start.
    std::function<void()> PreviewHandler;

    // --- chip::DeviceRowSource: the rows through the row producer --------------------------------------
    size_t RowCount() const override;
    chip::DeviceRow Row(size_t i) const override;
    std::string_view VersionText() const override;

    // --- handlers ------------------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormCloseQuery(bool& CanClose);
    void FormClose();

    void FillFilterBoxes();
    void BuildCandidates();
    void AdapterChange(QObject* Sender);
    void FilterChange(QObject* Sender);
    void mAndOrClick(QAction* Sender);
    void sbAndOrClick();

    void DeviceListColumnClick(int column);
    void MfrListClick();

    void DeviceListChange();
    void SelectedNameClick();
    void PopupPopup();
    // Ctrl+C: the selected row of DeviceList as its export line (without the line end), or the current
    // manufacturer of MfrList, to the clipboard; nothing selected copies nothing.
    void CopySelection(QObject* list);
    void fillVenderClick();
    void fillPartNumberClick();
    void fillAdapterClick();
    void fillDBClick();
    void fillAllClick();
    void fillPackageClick();
    void bbDeviceHelpClick();

    void sbOutputTxtClick();
    void PrnPreviewClick();

    // The selected row of DeviceList, -1 for none.
    int SelectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, built in this order: the top panel (which decides the scale of the design layout),
    // the manufacturer list and splitter, the device list, the status bar, the popup menus.
    void BuildControls();
    void BuildTopPanel();
    void BuildManufacturerList();
    void BuildDeviceList();
    void BuildStatusBar();
    void BuildPopupMenus();
    // The scale of the design layout, from the top panel's controls.
    double DesignScale() const;
    // A length of the design layout in pixels at scale_.
    int Px(int design) const;
    // Puts a control where the design layout has it, at scale_.
    void Place(QWidget* control) const;
    void WireEvents();
    void ConnectDeviceListChange();
    chip::FilterPositions Positions() const;
    void SetPositions(const chip::FilterPositions& positions);
    static bool OnLastItem(const QComboBox* box);
    std::optional<chip::DeviceRef> SelectedEntry() const;
    // The manufacturer's name, a blank and the part number (the selection label, fillAllClick).
    QString NameAndPart(const chip::DeviceRef& entry) const;
    // Sets the Adapter box, then DB, to the device's adapter and board (fillDBClick and fillAllClick).
    void AssignAdapterAndBoard(const chip::DeviceRef& entry, bool board);
    // The selection label: the device's manufacturer and part number, shortened to the label's room, or
    // "(none)" for no device; the whole text is its accessible name and follows the hint in its tooltip.
    void ShowSelectedName(const chip::DeviceRef* entry);
    void SetStatusText(const QString& text);
    // Shows the closer search for the text just searched when the list came out empty, else hides it.
    void OfferClosestSearch(const std::string& text, bool orMode);
    // Puts the offer over the top left corner of the list's rows.
    void PlaceClosestOffer();
    void TakeClosestSearch();
    void ReportRowError(const std::string& message);
    // An error box shown from the event loop, after the handler that found the error has returned.
    void ShowErrorLater(const QString& text);

    chip::Catalogue catalogue_;
    std::unique_ptr<chip::DeviceBrowser> browser_;
    DeviceListModel* deviceModel_;
    ManufacturerListModel* mfrModel_;
    QLabel* statusLabel_;
    QActionGroup* andOrGroup_;
    QAction* andOrChecked_ = nullptr;
    QString closestText_; // the search the offer takes
    QMetaObject::Connection listChange_;
    bool rowErrorReported_ = false;
    double scale_ = 1.0;
};
