// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/splash/Splash.h"

#include "gui/platform/MessageBox.h"
#include "gui/platform/ProgressBar.h"
#include "gui/platform/Text.h"
#include "gui/platform/Thread.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The splash's bar as the loader's progress target.
class BarTarget : public chip::ProgressTarget {
public:
    explicit BarTarget(platform::ProgressBar* bar) : bar_(bar) {}
    void SetPosition(int position) override { bar_->SetPosition(position); }
    void SetMax(int max) override { bar_->SetMax(max); }
    // Half a frame: every frame the bar paints still shows a position at most half a frame old, and the
    // loader stops for the main thread a few times instead of a thousand.
    std::chrono::nanoseconds ReportInterval() const override {
        return std::chrono::milliseconds(platform::ProgressBar::FrameMs) / 2;
    }

private:
    platform::ProgressBar* bar_;
};

// Runs the loader on a thread of its own: its Synchronize becomes the blocking main-thread call, and the
// end handler is attached before the body can begin. The thread owns the loader and its progress target
// and releases them after the end handler.
platform::TThread* StartLoader(chip::Catalogue& catalogue, const std::string& dataFolder,
                               platform::ProgressBar* bar, std::function<void()> onTerminate) {
    auto target = std::make_shared<BarTarget>(bar);
    auto loader = std::make_shared<chip::LoadChipBin>(catalogue, dataFolder, target.get());
    loader->Synchronize = [](const std::function<void()>& call) { platform::TThread::Synchronize(call); };
    auto* thread = new platform::TThread([loader, target] { loader->Execute(); });
    thread->OnTerminate = std::move(onTerminate);
    thread->Start();
    return thread;
}

// The picture's loading line: from x 16 to near the right edge, standing on y 210, at least 20 pixels
// high; a taller font grows it upwards.
constexpr int LoadingLeft = 16;
constexpr int LoadingLineWidth = 420;
constexpr int LoadingBottom = 210;
constexpr int LoadingMinHeight = 20;
constexpr int LoadingFlags = Qt::AlignLeft | Qt::AlignVCenter;
// Pixels kept between a board trace and the loading line's text.
constexpr double TraceGap = 2;

QString LoadingText() {
    return QStringLiteral("Loading the device list...");
}

QFont PictureFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

struct LoadingLine {
    QFont Font;
    QRectF Line; // the text is centred in it vertically
    QRectF Text; // what the text takes of it
};

LoadingLine LayOutLoadingLine(int pixels) {
    LoadingLine loading;
    loading.Font = PictureFont(pixels, false);
    const QFontMetricsF metrics(loading.Font);
    const double height = std::max<double>(LoadingMinHeight, std::ceil(metrics.height()));
    loading.Line = QRectF(LoadingLeft, LoadingBottom - height, LoadingLineWidth, height);
    loading.Text = metrics.boundingRect(loading.Line, LoadingFlags, LoadingText());
    return loading;
}

} // namespace

TformSplash::TformSplash(chip::Catalogue& catalogue, std::string dataFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), catalogue_(catalogue),
      dataFolder_(std::move(dataFolder)) {
    setObjectName(QStringLiteral("formSplash"));
    setWindowTitle(QString());
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setLineWidth(1);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Picture());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setToolTip(QStringLiteral("Loading Chip List..."));
    ProgressBar1 = new platform::ProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(12);
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(Image1, 1);
    column->addWidget(ProgressBar1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
    FormCreate();
}

void TformSplash::FormCreate() {
    LoadPending = true;
    const QSize picture = Image1->pixmap().size();
    // Borderless, so the client size is the window size: the last rule decides the height.
    setFixedSize(picture.width() + 4, picture.height() + 10);
}

void TformSplash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TformSplash::FormShow() {
    if (!LoadPending || Loader) return;
    LoadPending = false;
    Loader = StartLoader(catalogue_, dataFolder_, ProgressBar1, [this] { LoadChipBinTerminate(); });
}

void TformSplash::LoadChipBinTerminate() {
    const bool loaded = chip::RunLoadCheck(catalogue_, [this](std::string_view message) {
        platform::MessageDlg(platform::FromWin1252(message), platform::MsgType::Error, platform::Buttons::Ok,
                             this);
    });
    resultSet_ = true;
    done(loaded ? platform::mrOk : platform::mrCancel);
}

void TformSplash::reject() {
    // Escape lands here; only the load check ends the showing.
    if (resultSet_) QDialog::reject();
}

void TformSplash::closeEvent(QCloseEvent* event) {
    if (resultSet_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

QRect TformSplash::LoadingTextArea(int loadingPixels) {
    return LayOutLoadingLine(loadingPixels).Text.toAlignedRect();
}

QPixmap TformSplash::Picture(int loadingPixels) {
    const LoadingLine loading = LayOutLoadingLine(loadingPixels);
    QImage image(447, 218, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 218);
    sky.setColorAt(0, QColor(18, 52, 110));
    sky.setColorAt(1, QColor(6, 18, 44));
    p.fillRect(image.rect(), sky);

    // Faint board traces behind the programmer: a run from the left edge, a bend down and a dot. One that
    // would come near the loading line is left out, so that the line reads on plain sky.
    p.setPen(QPen(QColor(40, 90, 160), 1));
    const QRectF keepClear = loading.Text.adjusted(-TraceGap, -TraceGap, TraceGap, TraceGap);
    constexpr double DotRadius = 2;
    for (int i = 0; i < 9; ++i) {
        const int y = 20 + i * 22;
        const QPointF bend(40 + i * 7, y);
        const QPointF dot(60 + i * 7, y + 10);
        // Everything the trace paints: the runs, the dot and half the pen's width around them.
        const QRectF extent =
            QRectF(QPointF(0, y), dot).adjusted(-0.5, -0.5, DotRadius + 0.5, DotRadius + 0.5);
        if (extent.intersects(keepClear)) continue;
        p.drawLine(QPointF(0, y), bend);
        p.drawLine(bend, dot);
        p.drawEllipse(dot, DotRadius, DotRadius);
    }

    // The programmer: a grey case with a ZIF socket and status lamps.
    QRectF body(160, 62, 262, 126);
    QLinearGradient caseShade(body.topLeft(), body.bottomLeft());
    caseShade.setColorAt(0, QColor(214, 214, 206));
    caseShade.setColorAt(1, QColor(150, 150, 142));
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(caseShade);
    p.drawRoundedRect(body, 10, 10);
    p.setBrush(QColor(60, 60, 66));
    p.drawRoundedRect(QRectF(176, 76, 104, 36), 4, 4); // display
    p.setPen(QColor(120, 255, 140));
    QFont mono(QStringLiteral("Monospace"));
    mono.setPixelSize(14);
    mono.setBold(true);
    p.setFont(mono);
    p.drawText(QRectF(176, 76, 104, 36), Qt::AlignCenter, QStringLiteral("READY"));

    QRectF socket(296, 74, 110, 96); // ZIF socket
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(QColor(230, 196, 60));
    p.drawRoundedRect(socket, 4, 4);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(312, 86, 78, 72)); // the chip in the socket
    p.setPen(QColor(200, 200, 200));
    for (int i = 0; i < 7; ++i) {
        p.drawLine(QPointF(306, 92 + i * 10), QPointF(312, 92 + i * 10));
        p.drawLine(QPointF(390, 92 + i * 10), QPointF(396, 92 + i * 10));
    }
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(404, 168), QPointF(404, 112)); // the socket lever
    p.setBrush(QColor(180, 20, 20));
    p.drawEllipse(QPointF(404, 110), 5, 5);

    const QColor lamps[] = {QColor(40, 220, 60), QColor(250, 190, 30), QColor(230, 40, 40)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(lamps[i]);
        p.drawEllipse(QPointF(190 + i * 22, 132), 6, 6);
    }
    p.setBrush(QColor(90, 90, 96));
    p.drawRoundedRect(QRectF(176, 150, 104, 24), 3, 3); // the cable port

    // The title.
    p.setFont(PictureFont(30, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(14, 8, 420, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    p.setFont(PictureFont(15, false));
    p.setPen(QColor(170, 200, 240));
    p.drawText(QRectF(16, 42, 420, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Universal Device Programmer"));
    p.setFont(loading.Font);
    p.drawText(loading.Line, LoadingFlags, LoadingText());
    p.end();
    return QPixmap::fromImage(image);
}
